// Buttons: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* Button = "Button";
}  // namespace classname

// Button styles, messages and notifications.
namespace bs {
constexpr std::uint32_t PushButton = 0x0;
constexpr std::uint32_t DefPushButton = 0x1;
constexpr std::uint32_t CheckBox = 0x2;
constexpr std::uint32_t AutoCheckBox = 0x3;
constexpr std::uint32_t RadioButton = 0x4;
constexpr std::uint32_t ThreeState = 0x5;
constexpr std::uint32_t AutoThreeState = 0x6;
constexpr std::uint32_t GroupBox = 0x7;
constexpr std::uint32_t AutoRadioButton = 0x9;
constexpr std::uint32_t OwnerDraw = 0xB;
constexpr std::uint32_t TypeMask = 0xF;
constexpr std::uint32_t Notify = 0x4000;
}  // namespace bs
namespace bn {
constexpr unsigned Clicked = 0;
constexpr unsigned DoubleClicked = 5;
}  // namespace bn

class Button : public Window {
  public:
    Button();
    std::uint32_t kind() const { return style() & bs::TypeMask; }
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

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    // Owner-drawn buttons: the parent's msg::DrawItem is reflected here first.
    virtual void drawItem(DrawItemInfo& info);

  private:
    void released(bool inside);
    int check_ = 0;
    bool pushed_ = false;
    bool spaceDown_ = false;
};

}  // namespace platform::ui
