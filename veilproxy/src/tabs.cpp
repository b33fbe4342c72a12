#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_class.h"
#include "veilproxy/tabs.h"

#include <map>
#include <mutex>

namespace veilproxy {

namespace {

constexpr const char* kStripClass = "ButtonAnimate";
constexpr const char* kTabClass = "GoldButton";
const ui::Color kTabBrush = ui::rgb(224, 228, 232);
const ui::Color kShadow = ui::rgb(128, 128, 128);

std::map<unsigned, ui::Bitmap>& TabBitmaps() {
    static std::map<unsigned, ui::Bitmap> bitmaps;
    return bitmaps;
}

ui::Font TabFont() {
    ui::Font f;
    f.face = "System";
    f.height = 13;  // 10 points
    f.weight = 700;
    return f;
}

}  // namespace

void RegisterTabClasses(const ui::ResourceModule& module) {
    for (unsigned id : {kTabUnselectedBitmap, kTabSelectedBitmap}) {
        TabBitmaps()[id] = module.loadBitmap(id).value_or(ui::Bitmap());
    }
    ui::WindowClass strip;
    strip.name = kStripClass;
    strip.cursor = ui::standardCursor(ui::StandardCursor::Arrow);
    strip.background = kTabBrush;
    ui::registerWindowClass(strip);
    ui::WindowClass tab = strip;
    tab.name = kTabClass;
    tab.cursor = module.loadCursor(kTabCursor);
    ui::registerWindowClass(tab);
}

const ui::Bitmap& TabBitmap(unsigned id) {
    static const ui::Bitmap empty;
    auto it = TabBitmaps().find(id);
    return it == TabBitmaps().end() ? empty : it->second;
}

// ---- CGoldButton ----

CGoldButton::CGoldButton() = default;

bool CGoldButton::Create(const std::string& text, const ui::Rect& rect, ui::Window* parent,
                         unsigned id) {
    ui::CreateParams params;
    params.className = kTabClass;
    params.text = text;
    params.style = ui::style::kChild | ui::style::kVisible | ui::style::kTabStop;
    params.rect = rect;
    params.parent = parent;
    params.id = id;
    if (!create(params)) {
        return false;
    }
    setFont(TabFont(), false);
    return true;
}

void CGoldButton::SetTabBitmaps(const ui::Bitmap* unselected, const ui::Bitmap* selected,
                                bool stretch) {
    unselected_ = unselected;
    selectedBitmap_ = selected;
    stretch_ = stretch;
    invalidate();
}

void CGoldButton::SetFrameColours(ui::Color normal, ui::Color hover) {
    normal_ = normal;
    hoverColour_ = hover;
    invalidate();
}

void CGoldButton::Toggle() {
    selected_ = !selected_;
    redraw();
}

ui::Rect CGoldButton::TabRect() const {
    ui::Rect r = clientRect();
    if (selected_) {
        r.left += 4;
        r.top += 4;
    } else {
        r.right -= 2;
        r.bottom -= 2;
    }
    return r;
}

void CGoldButton::Click() {
    selected_ = !selected_;
    redraw();
    if (ui::Window* p = parent()) {
        p->send(WM_TAB_TOGGLED, id(), selected_ ? 1 : 0);
    }
}

// The frame alone, drawn over the tab as it shows: its picture and text stay.
void CGoldButton::RedrawFrame() {
    drawOver([this](ui::DeviceContext& dc) {
        dc.frame(TabRect(), hover_ || selected_ ? hoverColour_ : normal_);
    });
}

ui::LResult CGoldButton::defaultProc(ui::Message& m) {
    switch (m.id) {
        case ui::msg::kLeftButtonDown:
            Click();
            return Window::defaultProc(m);
        case ui::msg::kKeyDown:
            if (m.wParam == ui::key::kReturn || m.wParam == ui::key::kSpace) {
                Click();
            }
            return Window::defaultProc(m);
        case ui::msg::kGetDialogCode:
            return ui::dlgcode::kWantAllKeys;  // Enter and Space are clicks here
        case ui::msg::kMouseMove:
            if (!hover_) {
                hover_ = true;
                RedrawFrame();
                trackMouse(true, true);
            }
            return 0;
        case ui::msg::kMouseLeave:
            hover_ = false;
            RedrawFrame();
            return 0;
        default:
            return Window::defaultProc(m);
    }
}

void CGoldButton::paint(ui::DeviceContext& dc) {
    ui::Rect r = clientRect();
    dc.selectFont(TabFont());
    if (selected_) {
        r.left += 4;
        r.top += 4;
    } else {
        dc.fill({r.left + 2, r.top + 2, r.right, r.bottom}, kShadow);
        r.right -= 2;
        r.bottom -= 2;
    }
    if (selectedBitmap_ != nullptr) {
        const ui::Bitmap* b = selected_ ? selectedBitmap_ : unselected_;
        if (b != nullptr && !b->empty() && !r.empty()) {
            if (stretch_) {
                dc.blit(r, *b, ui::Rect::fromSize(0, 0, b->width(), b->height()));
            } else {
                for (int y = r.top; y < r.bottom; y += b->height()) {
                    for (int x = r.left; x < r.right; x += b->width()) {
                        int w = std::min(b->width(), r.right - x);
                        int h = std::min(b->height(), r.bottom - y);
                        dc.blit(ui::Rect::fromSize(x, y, w, h), *b, ui::Rect::fromSize(0, 0, w, h));
                    }
                }
            }
        }
    }
    dc.setBackgroundMode(platform::draw::BackgroundMode::Transparent);
    dc.drawText(text(), r,
                platform::draw::text::kCenter | platform::draw::text::kVerticalCenter |
                    platform::draw::text::kSingleLine);
    dc.frame(r, hover_ ? hoverColour_ : normal_);
}

// ---- CButtonAnimate ----

CButtonAnimate::CButtonAnimate() {
    on(WM_TAB_TOGGLED, [this](ui::WParam w, ui::LParam l) -> ui::LResult {
        if (selected_ >= 0 && selected_ < count_) {
            tabs_[static_cast<std::size_t>(selected_)].Toggle();
        }
        // An index past the tabs in use is not taken.
        if (l != 0 && static_cast<int>(w) < count_) {
            selected_ = static_cast<int>(w);
        }
        if (ui::Window* p = parent()) {
            p->send(WM_TAB_SELECTED, id_, selected_);
        }
        return 0;
    });
}

bool CButtonAnimate::Create(const ui::Rect& rect, ui::Window* parent, unsigned id) {
    ui::CreateParams params;
    params.className = kStripClass;
    params.style = ui::style::kChild | ui::style::kVisible;
    params.rect = rect;
    params.parent = parent;
    params.id = id;
    id_ = id;
    return create(params);
}

void CButtonAnimate::SetTabHeight(int height) {
    height_ = height;
    width_ = clientRect().width() - 12;
}

void CButtonAnimate::AddTab(const std::string& text, const ui::Bitmap* unselected,
                            const ui::Bitmap* selected, bool stretch, ui::Color normal,
                            ui::Color hover) {
    if (count_ >= kMaxTabs) {
        return;
    }
    int n = count_;
    CGoldButton& tab = tabs_[static_cast<std::size_t>(n)];
    if (!tab.Create(text, ui::Rect::fromSize(6, n * (height_ + 6) + 6, width_, height_), this,
                    static_cast<unsigned>(n))) {
        return;
    }
    tab.SetTabBitmaps(unselected, selected, stretch);
    tab.SetFrameColours(normal, hover);
    if (n == 0) {
        tab.SetSelected(true);
    }
    ++count_;
}

// ---- CPageContainer ----

CPageContainer::~CPageContainer() {
    for (auto& p : pages_) {
        p->destroy();
    }
}

ui::Dialog* CPageContainer::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)].get()
                                             : nullptr;
}

bool CPageContainer::AddPage(unsigned templateId, ui::Window* parent, ui::Dialog* page) {
    if (page == nullptr) {
        return false;
    }
    pages_.emplace_back(page);
    if (!page->createChild(parent, templateId)) {
        return true;  // kept; showing it fails
    }
    ui::Rect screen = page->screenRect();
    ui::Point target = rect_.topLeft();
    if (centre_) {
        target = {rect_.left + (rect_.width() - screen.width()) / 2,
                  rect_.top + (rect_.height() - screen.height()) / 2};
    }
    ui::Rect r = page->rect();
    page->moveTo({r.left + target.x - screen.left, r.top + target.y - screen.top});
    return true;
}

bool CPageContainer::ShowPage(int index) {
    if (index >= PageCount() || index < -1) {
        return false;
    }
    if (index != -1) {
        if (ui::Dialog* old = Page(selected_)) {
            if (!old->exists()) {
                return false;
            }
            old->show(ui::Show::Hide);
        }
        selected_ = index;
    } else if (selected_ == -1) {
        selected_ = 0;
    }
    ui::Dialog* shown = Page(selected_);
    if (shown == nullptr || !shown->exists()) {
        return false;
    }
    shown->show(ui::Show::NoActivate);
    shown->invalidate(true);
    shown->update();
    return true;
}

}  // namespace veilproxy
