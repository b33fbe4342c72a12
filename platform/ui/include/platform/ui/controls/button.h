// Buttons: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kButton = "Button";
}  // namespace classname

// Button styles, messages and notifications.
namespace bs {
constexpr std::uint32_t kPushButton = 0x0;
constexpr std::uint32_t kDefPushButton = 0x1;
constexpr std::uint32_t kCheckBox = 0x2;
constexpr std::uint32_t kAutoCheckBox = 0x3;
constexpr std::uint32_t kRadioButton = 0x4;
constexpr std::uint32_t kThreeState = 0x5;
constexpr std::uint32_t kAutoThreeState = 0x6;
constexpr std::uint32_t kGroupBox = 0x7;
constexpr std::uint32_t kAutoRadioButton = 0x9;
constexpr std::uint32_t kOwnerDraw = 0xB;
constexpr std::uint32_t kTypeMask = 0xF;
constexpr std::uint32_t kNotify = 0x4000;
}  // namespace bs
namespace bn {
constexpr unsigned kClicked = 0;
constexpr unsigned kDoubleClicked = 5;
}  // namespace bn

class Button : public Window {
  public:
    Button();
    std::uint32_t kind() const { return style() & bs::kTypeMask; }
    bool isCheckable() const;
    // 0 unchecked, 1 checked, 2 indeterminate.
    int checkState() const { return check_; }
    void setCheck(int state);
    bool isChecked() const { return check_ == 1; }
    // The pushed (highlighted) look while the mouse or Space holds the button.
    bool isPushed() const { return pushed_; }
    void setPushed(bool on);
    // A click as by the user: the state changes of the kind, then bn::Clicked to the parent.
    void click();
    // Whether a push button shows as its dialog's default, with a black frame: the default
    // button while no other push button of its dialog has the focus, and a push button that has
    // it.
    bool showsAsDefault() const;

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    // Owner-drawn buttons: the parent's msg::DrawItem is reflected here first.
    virtual void drawItem(DrawItemInfo& info);

  private:
    void released(bool inside);
    void drawCheckBox(DeviceContext& dc, const Rect& box) const;
    void drawRadio(DeviceContext& dc, const Rect& box) const;
    // The default buttons beside a push button that gains or loses the focus draw again.
    void repaintDefaultButtons();
    int check_ = 0;
    bool pushed_ = false;
    bool spaceDown_ = false;
};

}  // namespace platform::ui
