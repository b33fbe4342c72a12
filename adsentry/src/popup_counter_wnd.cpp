#include "adsentry/popup_counter_wnd.h"

#include "adsentry/app.h"
#include "adsentry/product.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_table.h"

#include <cstdint>
#include <system_error>

namespace adsentry {

namespace ui = platform::ui;

namespace {

constexpr auto kShowTime = ui::Duration(5000);
constexpr auto kSlideStep = platform::clock::Duration(10);
// Titles are read up to this many characters when looking for the marker.
constexpr std::size_t kTitleRead = 259;
constexpr unsigned kCaptionControls[] = {IDC_COUNTER_CAPTION};

}  // namespace

CPopupCounterWnd::CPopupCounterWnd(CAdsentryApp& app) : ui::Dialog((RegisterAdsentryResources(), IDD_POPUP_COUNTER)), m_app(app) {
    bindControl(IDC_SKIN, m_skin);
    on(ui::msg::kTimer, [this](ui::WParam id, ui::LParam) -> ui::LResult {
        if (id == kCounterHideTimer) {
            killTimer(kCounterHideTimer);
            StartSlide();
        }
        return 0;
    });
    on(kSlideMoveMessage, [this](ui::WParam x, ui::LParam) -> ui::LResult {
        setRect(ui::Rect::fromSize(static_cast<int>(x), m_position.y, rect().width(),
                                   rect().height()));
        setTopMost(true);
        return 0;
    });
    on(kSlideHideMessage, [this](ui::WParam, ui::LParam) -> ui::LResult {
        show(ui::Show::Hide);
        return 0;
    });
}

CPopupCounterWnd::~CPopupCounterWnd() {
    StopSlides();
}

bool CPopupCounterWnd::Create() {
    return createModeless(nullptr);
}

bool CPopupCounterWnd::onInitDialog() {
    ui::Dialog::onInitDialog();
    m_app.LocalizeControls(*this, 2001, kCaptionControls);
    const ui::Size screen = ui::screenSize();
    m_position = {screen.width - rect().width(), screen.height - rect().height()};
    moveTo(m_position);
    setTopMost(true);
    SetCount(m_app.m_blockedPopups);
    m_skin.LoadSkin(m_app.m_path + "\\popup.skn");
    m_skin.ApplySkin(handle());
    m_app.SetCounterSkin(&m_skin);
    return true;
}

void CPopupCounterWnd::SetCount(const std::string& count) {
    setItemText(IDC_COUNTER_COUNT, count);
}

void CPopupCounterWnd::ShowCounter() {
    if (!exists()) {
        return;
    }
    if (m_app.m_languageChanged) {
        m_app.LocalizeControls(*this, 2001, kCaptionControls);
    }
    moveTo(m_position);
    setTopMost(true);
    SetCount(m_app.m_blockedPopups);
    show(ui::Show::NoActivate);
    setTimer(kCounterHideTimer, kShowTime);
}

void CPopupCounterWnd::Destroy() {
    StopSlides();
    destroy();
}

void CPopupCounterWnd::StartSlide() {
    // Slides that ended are collected first.
    std::erase_if(m_slides, [](SlideThread& slide) {
        if (!slide.done->load()) {
            return false;
        }
        slide.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread(&CPopupCounterWnd::Slide, handle(), rect().left, ui::screenSize().width,
                           m_stop, done);
        m_slides.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        show(ui::Show::Hide);
    }
}

void CPopupCounterWnd::StopSlides() {
    m_stop->store(true);
    for (SlideThread& slide : m_slides) {
        slide.thread.join();
    }
    m_slides.clear();
    m_stop = std::make_shared<std::atomic<bool>>(false);
}

// Moves the window one pixel to the right every 10 ms until its left edge reaches the screen's
// right edge, then hides it; the window's own thread does the moving.
void CPopupCounterWnd::Slide(ui::WindowHandle window, int fromX, int toX,
                             std::shared_ptr<std::atomic<bool>> stop,
                             std::shared_ptr<std::atomic<bool>> done) {
    int x = fromX;
    while (x < toX && !stop->load()) {
        platform::clock::sleep(kSlideStep);
        ++x;
        ui::post(window, kSlideMoveMessage, static_cast<ui::WParam>(x));
    }
    if (!stop->load()) {
        ui::post(window, kSlideHideMessage);
    }
    done->store(true);
}

std::uint64_t PopupCount(const std::string& text) {
    std::uint64_t count = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || count > (UINT64_MAX - 9) / 10) {
            break;
        }
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count;
}

bool ScanWindowTitlesForPopupMarker(CAdsentryApp& app, ui::Window& window) {
    const std::string& title = window.text();
    const std::size_t at = title.substr(0, kTitleRead).find(kPopupMarker);
    if (at == std::string::npos) {
        return false;
    }
    app.m_blockedPopups = std::to_string(PopupCount(app.m_blockedPopups) + 1);
    if (app.m_settings.proxy.PlayWave != 0) {
        app.PlaySoundFile(app.m_userWavPath);
    }
    if (CPopupCounterWnd* counter = app.CounterWindow()) {
        counter->ShowCounter();
    }
    std::string shortened = title;
    shortened.erase(at, kPopupMarker.size());
    window.setText(shortened);
    return true;
}

void ScanForPopupMarkers(CAdsentryApp& app) {
    for (ui::Window* window : ui::topLevelWindows()) {
        if (ScanWindowTitlesForPopupMarker(app, *window)) {
            return;
        }
    }
}

}  // namespace adsentry
