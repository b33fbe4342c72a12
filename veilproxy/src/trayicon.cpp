#include "veilproxy/trayicon.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/resources.h"
#include "platform/ui/tray.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"

namespace veilproxy {

namespace {

constexpr const char* kWindowClass = "SS_Wnd";
constexpr unsigned kClickTimer = 0;
constexpr unsigned kFrameTimer = 1;

// Process-wide tables of the hidden windows and the mouse callbacks.
std::vector<std::pair<ui::WindowHandle, CSSWnd*>>& WindowMap() {
    static std::vector<std::pair<ui::WindowHandle, CSSWnd*>> map;
    return map;
}
std::vector<std::pair<ui::MessageId, TrayCallback>>& Callbacks() {
    static std::vector<std::pair<ui::MessageId, TrayCallback>> list;
    return list;
}
struct SavedClick {
    ui::WParam wParam = 0;
    ui::MessageId message = 0;
} g_savedClick;

CSSWnd* LookUp(ui::WindowHandle h) {
    for (auto& [handle, object] : WindowMap()) {
        if (handle == h) {
            return object;
        }
    }
    return nullptr;
}

const TrayCallback* CallbackFor(ui::MessageId message) {
    for (auto& [m, fn] : Callbacks()) {
        if (m == message) {
            return &fn;
        }
    }
    return nullptr;
}

void ClassTimerProc(ui::WindowHandle h, unsigned timerId) {
    if (CSSWnd* object = LookUp(h)) {
        object->OnTimer(ui::msg::kTimer, timerId, platform::clock::tickCount());
    }
}

void RegisterClass() {
    ui::WindowClass c;
    c.name = kWindowClass;
    c.procedure = [](ui::WindowHandle h, ui::MessageId m, ui::WParam w,
                     ui::LParam l) -> ui::LResult {
        CSSWnd* object = LookUp(h);
        return object != nullptr ? object->WindowProc(m, w, l) : 1;
    };
    ui::registerWindowClass(std::move(c));  // once per process: a second call changes nothing
}

}  // namespace

// ---- CSSWnd ----

CSSWnd::CSSWnd(const ui::ResourceModule* instance) {
    Init();
    m_hInstance = instance;
    RegisterClass();
}

CSSWnd::~CSSWnd() {
    if (m_hWnd) {
        std::erase_if(WindowMap(), [this](const auto& e) { return e.second == this; });
        if (ui::Window* w = ui::fromHandle(m_hWnd)) {
            w->destroy();
        }
        m_hWnd = {};
    }
}

void CSSWnd::Init() {
    m_hWnd = {};
    m_hInstance = nullptr;
}

bool CSSWnd::Create() {
    ui::CreateParams params;
    params.className = kWindowClass;
    ui::Window* w = ui::createWindow(params);
    if (w == nullptr) {
        return false;
    }
    m_hWnd = w->handle();
    WindowMap().emplace_back(m_hWnd, this);
    return true;
}

ui::LResult CSSWnd::WindowProc(ui::MessageId message, ui::WParam w, ui::LParam) {
    if (message == ui::msg::kTimer) {
        OnTimer(message, static_cast<unsigned>(w), platform::clock::tickCount());
    }
    return 1;
}

void CSSWnd::OnTimer(ui::MessageId, unsigned, std::uint32_t) {}

bool CSSWnd::SetTimer(unsigned timerId, unsigned milliseconds, ui::TimerProcedure proc) {
    ui::Window* w = ui::fromHandle(m_hWnd);
    if (w == nullptr) {
        return false;
    }
    return w->setTimer(timerId, ui::Duration(milliseconds),
                       proc ? std::move(proc) : ui::TimerProcedure(ClassTimerProc));
}

bool CSSWnd::KillTimer(unsigned timerId) {
    ui::Window* w = ui::fromHandle(m_hWnd);
    return w != nullptr && w->killTimer(timerId);
}

// ---- CTrayWnd ----

CTrayWnd::CTrayWnd(const ui::ResourceModule* instance, CTrayIcon* owner)
    : CSSWnd(instance), owner_(owner) {}

CTrayWnd::~CTrayWnd() = default;

ui::LResult CTrayWnd::WindowProc(ui::MessageId message, ui::WParam w, ui::LParam l) {
    if (message == WM_TRAY_NOTIFY) {
        auto mouse = static_cast<ui::MessageId>(l);
        if (mouse == ui::msg::kLeftButtonDown) {
            // Held back until the double-click time has passed without a second click.
            g_savedClick = {w, ui::msg::kLeftButtonDown};
            SetTimer(kClickTimer, static_cast<unsigned>(ui::doubleClickTime().count()) + 25);
            return 0;
        }
        if (mouse == ui::msg::kLeftButtonDoubleClick) {
            KillTimer(kClickTimer);
        }
        if (const TrayCallback* fn = CallbackFor(mouse)) {
            (*fn)(w, l);
        }
    }
    return CSSWnd::WindowProc(message, w, l);
}

void CTrayWnd::OnTimer(ui::MessageId message, unsigned timerId, std::uint32_t time) {
    if (timerId == kClickTimer) {
        KillTimer(kClickTimer);
        if (const TrayCallback* fn = CallbackFor(ui::msg::kLeftButtonDown)) {
            (*fn)(g_savedClick.wParam, ui::msg::kLeftButtonDown);
        }
        return;
    }
    if (owner_ != nullptr) {
        owner_->OnTimer(timerId);
    }
    (void)message;
    (void)time;
}

// ---- CTrayIcon ----

CTrayIcon::CTrayIcon(const ui::ResourceModule* instance, int rows, int framesPerRow,
                     ui::WindowHandle window)
    : framesPerRow_(framesPerRow == 1 ? 2 : std::max(framesPerRow, 1)), instance_(instance) {
    rows_.resize(static_cast<std::size_t>(std::max(rows, 0)));
    for (TrayIconRow& r : rows_) {
        r.frames.resize(static_cast<std::size_t>(framesPerRow_));
    }
    if (!window) {
        ownWindow_ = std::make_unique<CTrayWnd>(instance, this);
        ownWindow_->Create();
        window_ = ownWindow_->m_hWnd;
    } else {
        window_ = window;
    }
}

CTrayIcon::~CTrayIcon() {
    RemoveIcon();
    rows_.clear();
    ownWindow_.reset();
}

void CTrayIcon::Reset() {}

ui::Icon CTrayIcon::GetBlankIcon() {
    if (!blank_) {
        // Mask all ones, image all zeros: nothing of it shows.
        auto b = std::make_shared<ui::Bitmap>(32, 32, platform::draw::kTransparentPixel, "blank");
        blank_ = b;
    }
    return blank_;
}

void CTrayIcon::SetFrame(int row, int frame, int iconId, std::uint32_t delayMs) {
    if (!ValidRow(row) || frame < 0 || frame >= framesPerRow_) {
        return;
    }
    TrayIconFrame& f = rows_[static_cast<std::size_t>(row)].frames[static_cast<std::size_t>(frame)];
    f.icon =
        iconId == -1
            ? GetBlankIcon()
            : (instance_ != nullptr ? instance_->loadIcon(static_cast<unsigned>(iconId)) : nullptr);
    f.delay = delayMs;
    TrayIconRow& r = rows_[static_cast<std::size_t>(row)];
    r.lastFrame = std::max(r.lastFrame, frame);
}

void CTrayIcon::SetMode(int row, int mode) {
    if (!ValidRow(row)) {
        return;
    }
    TrayIconRow& r = rows_[static_cast<std::size_t>(row)];
    r.mode = mode;
    if (mode == 3) {
        r.frames[1].icon = GetBlankIcon();
        r.frames[1].delay = r.frames[0].delay;
        r.lastFrame = 1;
    }
}

ui::TrayIconRecord CTrayIcon::Record() const {
    ui::TrayIconRecord rec;
    rec.window = window_;
    rec.id = kTrayIconId;
    rec.flags =
        ui::trayflag::kMessage | ui::trayflag::kIcon | ui::trayflag::kTip | ui::trayflag::kBalloon;
    rec.callbackMessage = WM_TRAY_NOTIFY;
    const TrayIconRow& r = rows_[static_cast<std::size_t>(currentRow_)];
    rec.icon = r.frames[static_cast<std::size_t>(r.currentFrame)].icon;
    rec.tip = kTitle;
    rec.balloonTitle = kTitle;
    rec.balloonText = kBalloon;
    return rec;
}

bool CTrayIcon::Update(int row, int mode) {
    if (row == -1) {
        row = currentRow_;
    }
    if (!ValidRow(row)) {
        return false;
    }
    currentRow_ = row;
    if (mode != 0) {
        SetMode(row, mode);
    }
    TrayIconRow& r = rows_[static_cast<std::size_t>(row)];
    bool ok = false;
    if (r.mode == 2) {
        ui::TrayIconRecord rec;
        rec.window = window_;
        rec.id = kTrayIconId;
        ok = ui::notifyTray(ui::TrayAction::Delete, rec);
        added_ = false;
    } else {
        ok = ui::notifyTray(added_ ? ui::TrayAction::Modify : ui::TrayAction::Add, Record());
        // Only an icon the notification area took counts as added: after a failed add (or a
        // change the area refused because the icon is gone) the next update adds it again.
        added_ = ok;
    }
    if (r.mode == 3 || r.mode == 4) {
        if (ownWindow_) {
            ownWindow_->SetTimer(kFrameTimer, r.frames[0].delay);
        } else if (ui::Window* w = ui::fromHandle(window_)) {
            w->setTimer(kFrameTimer, ui::Duration(r.frames[0].delay));
        }
    }
    return ok;
}

bool CTrayIcon::RemoveIcon() {
    if (!added_) {
        return false;
    }
    if (ownWindow_) {
        ownWindow_->KillTimer(kFrameTimer);
    } else if (ui::Window* w = ui::fromHandle(window_)) {
        w->killTimer(kFrameTimer);  // the caller's window runs the frame timer
    }
    ui::TrayIconRecord rec;
    rec.window = window_;
    rec.id = kTrayIconId;
    bool ok = ui::notifyTray(ui::TrayAction::Delete, rec);
    added_ = false;
    return ok;
}

void CTrayIcon::AddCallback(ui::MessageId mouseMessage, TrayCallback callback) {
    Callbacks().emplace_back(mouseMessage, std::move(callback));
}

void CTrayIcon::RemoveCallbacks() {
    Callbacks().clear();
}

void CTrayIcon::OnTimer(unsigned timerId) {
    if (timerId != kFrameTimer) {
        return;
    }
    if (ownWindow_) {
        ownWindow_->KillTimer(kFrameTimer);
    }
    NextFrame(currentRow_);
    Update(-1, 0);
}

void CTrayIcon::NextFrame(int row) {
    if (!ValidRow(row)) {
        return;
    }
    TrayIconRow& r = rows_[static_cast<std::size_t>(row)];
    ++r.currentFrame;
    if (r.currentFrame > r.lastFrame || r.currentFrame >= framesPerRow_) {
        r.currentFrame = 0;
    }
}

}  // namespace veilproxy
