// Stand-in for the outside skinning control that the suite's dialogs host.
//
// The control sits on a dialog as a child window of the class kControlClass. It keeps the
// skin file it was given and the windows it was asked to skin, records every call in order,
// and changes nothing on screen. Callers ignore every result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace platform::skin {

inline constexpr const char* kControlClass = "ACTIVESKINLibCtl.Skin";
inline constexpr const char* kClassId = "{BA8C584B-209C-4D54-8BB1-8AB5F1DCA18E}";
inline constexpr const char* kInterfaceId = "{92AEA298-248E-45DB-97B6-A8C7CD5892E7}";
inline constexpr const char* kSkinWindowInterfaceId = "{7DF90993-429D-41C3-BA1D-DB8B619D332E}";

// Dispatch identifiers of the control's methods, for callers that go through automation.
namespace dispid {
constexpr long kLoadSkin = 0x60020001;
constexpr long kApplySkin = 0x60020006;
constexpr long kApplySkinElement = 0x60020007;
constexpr long kGetSkinWindow = 0x6002000a;
}  // namespace dispid

// One call the control (or one of its skin objects) received.
struct Call {
    enum class Method { LoadSkin, ApplySkin, ApplySkinElement, GetSkinWindow, RefreshSkin };
    Method method = Method::LoadSkin;
    std::string path;  // LoadSkin
    ui::WindowHandle window{};
    std::string element{};  // ApplySkinElement
};

class SkinControl;

// The skin object of one skinned window.
class SkinWindow {
  public:
    SkinWindow(SkinControl& owner, ui::WindowHandle window) : owner_(&owner), window_(window) {}
    long RefreshSkin();
    ui::WindowHandle window() const { return window_; }
    int refreshCount() const { return refreshes_; }

  private:
    friend class SkinControl;
    SkinControl* owner_;
    ui::WindowHandle window_;
    int refreshes_ = 0;
};

class SkinControl : public ui::Window {
  public:
    SkinControl();
    ~SkinControl() override;

    long LoadSkin(const std::string& path);
    long ApplySkin(ui::WindowHandle window);
    long ApplySkinElement(ui::WindowHandle window, const std::string& element);
    // The skin object of a window (the same object for the same window).
    std::shared_ptr<SkinWindow> GetSkinWindow(ui::WindowHandle window);

    const std::string& skinFile() const { return skinFile_; }
    // The element a window is drawn as ("" for the whole skin), or null when not skinned.
    const std::string* elementOf(ui::WindowHandle window) const;
    const std::vector<Call>& calls() const { return calls_; }

  protected:
    // The control has no look of its own on its dialog: it leaves its place transparent and
    // lets the mouse through to what lies under it.
    void paint(ui::DeviceContext& dc) override;
    ui::LResult defaultProc(ui::Message& m) override;

  private:
    friend class SkinWindow;
    std::string skinFile_;
    std::vector<std::pair<ui::WindowHandle, std::string>> skinned_;
    std::vector<std::shared_ptr<SkinWindow>> skinWindows_;
    std::vector<Call> calls_;
};

// Makes the control class known to dialog templates (idempotent).
void registerControl();

}  // namespace platform::skin
