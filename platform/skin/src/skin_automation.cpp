#include "platform/skin_automation.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

#include <array>
#include <memory>

namespace platform::skin {

namespace {

// The object of one skinned window, handed out by GetSkinWindow.
class SkinWindowAutomation
    : public com::AutomationObject<SkinWindowAutomation, SkinWindowObject, SkinObject> {
  public:
    static constexpr std::u16string_view errorSource = u"ACTIVESKINLibCtl.SkinWindow";
    static std::span<const com::Member<SkinWindowAutomation>> members() { return {}; }

    explicit SkinWindowAutomation(std::shared_ptr<SkinWindow> window)
        : window_(std::move(window)) {}

    com::HResult RefreshSkin() override {
        window_->RefreshSkin();
        return com::hr::kOk;
    }

  private:
    std::shared_ptr<SkinWindow> window_;
};

// The control's dispatch object. It finds its control by the control's window handle at
// each call, so a call after the control is gone fails instead of touching it.
class SkinAutomationObject
    : public com::AutomationObject<SkinAutomationObject, com::Dispatch> {
  public:
    static constexpr std::u16string_view errorSource = u"ACTIVESKINLibCtl.Skin";
    static std::span<const com::Member<SkinAutomationObject>> members();

    explicit SkinAutomationObject(ui::WindowHandle control) : control_(control) {}

    SkinControl* control() const { return dynamic_cast<SkinControl*>(ui::fromHandle(control_)); }
    ui::WindowHandle windowOf(std::int32_t argument) const {
        return ui::WindowHandle::make(control_.process(), static_cast<std::uint32_t>(argument));
    }

  private:
    ui::WindowHandle control_;
};

using Args = com::Arguments;
using com::HResult;
using com::Variant;

// Runs `body` on the control with the converted arguments; fails when the control is gone.
template <class Body>
HResult onControl(SkinAutomationObject& self, Body body) {
    SkinControl* control = self.control();
    if (control == nullptr) {
        return com::hr::kFail;
    }
    return body(*control);
}

HResult loadSkin(SkinAutomationObject& self, Args& args, Variant&) {
    com::AutoString path;
    if (HResult h = args.expect(1); com::failed(h)) {
        return h;
    }
    if (HResult h = args.toString(0, path); com::failed(h)) {
        return h;
    }
    return onControl(self, [&](SkinControl& c) { return HResult(c.LoadSkin(path.utf8())); });
}

HResult applySkin(SkinAutomationObject& self, Args& args, Variant&) {
    std::int32_t window = 0;
    if (HResult h = args.expect(1); com::failed(h)) {
        return h;
    }
    if (HResult h = args.toI4(0, window); com::failed(h)) {
        return h;
    }
    return onControl(self,
                     [&](SkinControl& c) { return HResult(c.ApplySkin(self.windowOf(window))); });
}

HResult applySkinElement(SkinAutomationObject& self, Args& args, Variant&) {
    std::int32_t window = 0;
    com::AutoString element;
    if (HResult h = args.expect(2); com::failed(h)) {
        return h;
    }
    if (HResult h = args.toI4(0, window); com::failed(h)) {
        return h;
    }
    if (HResult h = args.toString(1, element); com::failed(h)) {
        return h;
    }
    return onControl(self, [&](SkinControl& c) {
        return HResult(c.ApplySkinElement(self.windowOf(window), element.utf8()));
    });
}

HResult getSkinWindow(SkinAutomationObject& self, Args& args, Variant& result) {
    std::int32_t window = 0;
    if (HResult h = args.expect(1); com::failed(h)) {
        return h;
    }
    if (HResult h = args.toI4(0, window); com::failed(h)) {
        return h;
    }
    return onControl(self, [&](SkinControl& c) {
        com::Ptr<SkinWindowAutomation> object =
            com::make<SkinWindowAutomation>(c.GetSkinWindow(self.windowOf(window)));
        result = Variant::fromDispatch(static_cast<SkinWindowObject*>(object.get()));
        return com::hr::kOk;
    });
}

constexpr std::array<com::Member<SkinAutomationObject>, 4> kMembers = {{
    {dispid::kLoadSkin, u"LoadSkin", com::invoke_kind::kMethod, loadSkin},
    {dispid::kApplySkin, u"ApplySkin", com::invoke_kind::kMethod, applySkin},
    {dispid::kApplySkinElement, u"ApplySkinElement", com::invoke_kind::kMethod, applySkinElement},
    {dispid::kGetSkinWindow, u"GetSkinWindow", com::invoke_kind::kMethod, getSkinWindow},
}};

std::span<const com::Member<SkinAutomationObject>> SkinAutomationObject::members() {
    return kMembers;
}

}  // namespace

com::Ptr<com::Dispatch> automationObject(ui::Window* site) {
    auto* control = dynamic_cast<SkinControl*>(site);
    if (control == nullptr || !control->exists()) {
        return {};
    }
    return com::make<SkinAutomationObject>(control->handle());
}

std::int32_t handleArgument(ui::WindowHandle window) {
    return static_cast<std::int32_t>(window.serial());
}

bool SkinAutomation::attach(ui::Window* site) {
    control_ = automationObject(site);
    return attached();
}

com::CallOutcome SkinAutomation::call(long id, std::initializer_list<Variant> args) {
    if (!control_) {
        return {com::hr::kFail, {}, {}, 0};
    }
    return com::invoke(*control_, static_cast<com::DispId>(id), com::invoke_kind::kMethod,
                       std::span<const Variant>(args.begin(), args.size()));
}

void SkinAutomation::LoadSkin(std::string_view path) {
    call(dispid::kLoadSkin, {Variant::fromUtf8(path)});
}

void SkinAutomation::ApplySkin(ui::WindowHandle window) {
    call(dispid::kApplySkin, {Variant::fromI4(handleArgument(window))});
}

void SkinAutomation::ApplySkinElement(ui::WindowHandle window, std::string_view element) {
    call(dispid::kApplySkinElement,
         {Variant::fromI4(handleArgument(window)), Variant::fromUtf8(element)});
}

com::Ptr<com::Dispatch> SkinAutomation::GetSkinWindow(ui::WindowHandle window) {
    com::CallOutcome outcome = call(dispid::kGetSkinWindow, {Variant::fromI4(handleArgument(window))});
    if (!outcome.ok() || outcome.value.type() != com::VarType::Dispatch) {
        return {};
    }
    return com::Ptr<com::Dispatch>::adopt(outcome.value.detachDispatch());
}

void SkinAutomation::refreshSkinOf(ui::WindowHandle window, bool throughSkinObject) {
    const com::Ptr<com::Dispatch> object = GetSkinWindow(window);
    com::Ptr<com::Unknown> first = object;
    if (throughSkinObject) {
        first = object.as<SkinObject>();
    }
    com::Ptr<SkinWindowObject> skinWindow;
    if (first && com::succeeded(first->queryInterface(SkinWindowObject::iid,
                                                      skinWindow.putVoid()))) {
        skinWindow->RefreshSkin();
    }
}

}  // namespace platform::skin
