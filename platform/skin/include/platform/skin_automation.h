// The skinning control as automation clients reach it: the control's dispatch object, called
// by dispatch identifier, and the objects of skinned windows with their two interfaces.
//
// A window handle travels as a 32-bit number, as the control's methods take it: the serial
// part of the handle, taken as a window of the control's own process.
#pragma once

#include <string_view>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/skin.h"
#include "platform/ui/window.h"

namespace platform::skin {

// The skin object of a skinned window, and its window interface, whose RefreshSkin brings
// the window's skin up to date.
struct SkinObject : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid("{5483984C-BFEC-4B7B-8F0A-849B8E743EE3}");
    using Base = com::Dispatch;
};
struct SkinWindowObject : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid(kSkinWindowInterfaceId);
    using Base = com::Dispatch;
    virtual com::HResult RefreshSkin() = 0;
};

// The dispatch object of a control, as the control's site hands it to the dialog; null when
// `site` is not a skin control.
com::Ptr<com::Dispatch> automationObject(ui::Window* site);

// The 32-bit number a window handle is passed as.
std::int32_t handleArgument(ui::WindowHandle window);

// A client of one hosted control that calls it by dispatch identifier. Results are ignored,
// as every caller of the control ignores them; without a control every call does nothing.
class SkinAutomation {
  public:
    // Binds to the control of `site`; false when `site` is not a skin control.
    bool attach(ui::Window* site);
    bool attached() const { return static_cast<bool>(control_); }

    void LoadSkin(std::string_view path);
    void ApplySkin(ui::WindowHandle window);
    void ApplySkinElement(ui::WindowHandle window, std::string_view element);
    // The skin object of a window; null when there is none.
    com::Ptr<com::Dispatch> GetSkinWindow(ui::WindowHandle window);
    // The window's skin object, queried for its window interface (through the skin object
    // first when `throughSkinObject`), then RefreshSkin; both are released afterwards.
    void refreshSkinOf(ui::WindowHandle window, bool throughSkinObject);

  private:
    com::CallOutcome call(long id, std::initializer_list<com::Variant> args);
    com::Ptr<com::Dispatch> control_;
};

}  // namespace platform::skin
