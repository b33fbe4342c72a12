// The counter window: a small top-most window in the bottom-right corner of the screen that
// shows how many popups were caught for five seconds, then slides off to the right; and the
// scan of the window titles for the marker the page script leaves for each popup it stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/skin.h"
#include "platform/ui/dialog.h"

namespace adsentry {

class CAdsentryApp;

// Posted by the slide thread: move to x (wParam) at the remembered height; hide.
inline constexpr platform::ui::MessageId kSlideMoveMessage = platform::ui::msg::kUser + 0x40;
inline constexpr platform::ui::MessageId kSlideHideMessage = platform::ui::msg::kUser + 0x41;

class CPopupCounterWnd : public platform::ui::Dialog {
  public:
    explicit CPopupCounterWnd(CAdsentryApp& app);
    // Stops the slides that run and waits for their threads.
    ~CPopupCounterWnd() override;

    // Creates the window (hidden) in the bottom-right corner of the screen.
    bool Create();
    // Shows the count at the remembered place for five seconds, then slides the window away.
    void ShowCounter();
    // Sets the count text (1013).
    void SetCount(const std::string& count);
    // Destroys the window; the slides stop.
    void Destroy();
    platform::ui::Point Position() const { return m_position; }

  protected:
    bool onInitDialog() override;

  private:
    void StartSlide();
    void StopSlides();
    struct SlideThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    static void Slide(platform::ui::WindowHandle window, int fromX, int toX,
                      std::shared_ptr<std::atomic<bool>> stop,
                      std::shared_ptr<std::atomic<bool>> done);

    CAdsentryApp& m_app;
    platform::skin::SkinControl m_skin;
    platform::ui::Point m_position{};
    std::vector<SlideThread> m_slides;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};

// The count a Blocked Popups text stands for: its leading decimal digits, 0 when there are
// none.
std::uint64_t PopupCount(const std::string& text);

// Looks at one top-level window: when its title carries the popup marker, counts the popup,
// plays the alert sound, shows the counter window and removes the marker from the title.
// True when it found a marker (the scan then stops for this tick).
bool ScanWindowTitlesForPopupMarker(CAdsentryApp& app, platform::ui::Window& window);
// The scan of one timer tick over the top-level windows: at most one marker is handled.
void ScanForPopupMarkers(CAdsentryApp& app);

}  // namespace adsentry
