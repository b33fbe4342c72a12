#include "platform/skin.h"
#include "platform/ui/window_class.h"

#include <mutex>

namespace platform::skin {

long SkinWindow::RefreshSkin() {
    ++refreshes_;
    if (owner_ != nullptr) {
        Call c;
        c.method = Call::Method::RefreshSkin;
        c.window = window_;
        owner_->calls_.push_back(c);
    }
    return 0;
}

SkinControl::SkinControl() = default;

SkinControl::~SkinControl() {
    for (auto& w : skinWindows_) {
        w->owner_ = nullptr;  // skin objects may outlive the control
    }
}

long SkinControl::LoadSkin(const std::string& path) {
    skinFile_ = path;
    Call c;
    c.method = Call::Method::LoadSkin;
    c.path = path;
    calls_.push_back(c);
    return 0;
}

long SkinControl::ApplySkin(ui::WindowHandle window) {
    return ApplySkinElement(window, {});
}

long SkinControl::ApplySkinElement(ui::WindowHandle window, const std::string& element) {
    Call c;
    c.method = element.empty() ? Call::Method::ApplySkin : Call::Method::ApplySkinElement;
    c.window = window;
    c.element = element;
    calls_.push_back(c);
    for (auto& [w, e] : skinned_) {
        if (w == window) {
            e = element;
            return 0;
        }
    }
    skinned_.emplace_back(window, element);
    return 0;
}

std::shared_ptr<SkinWindow> SkinControl::GetSkinWindow(ui::WindowHandle window) {
    Call c;
    c.method = Call::Method::GetSkinWindow;
    c.window = window;
    calls_.push_back(c);
    for (auto& w : skinWindows_) {
        if (w->window() == window) {
            return w;
        }
    }
    skinWindows_.push_back(std::make_shared<SkinWindow>(*this, window));
    return skinWindows_.back();
}

const std::string* SkinControl::elementOf(ui::WindowHandle window) const {
    for (const auto& [w, e] : skinned_) {
        if (w == window) {
            return &e;
        }
    }
    return nullptr;
}

void SkinControl::paint(ui::DeviceContext& dc) {
    dc.clear(clientRect());
}

ui::LResult SkinControl::defaultProc(ui::Message& m) {
    if (m.id == ui::msg::kHitTest) {
        return ui::hit::kTransparent;
    }
    return ui::Window::defaultProc(m);
}

void registerControl() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::registerWindowFactory(kControlClass, [] { return std::make_unique<SkinControl>(); });
    });
}

}  // namespace platform::skin
