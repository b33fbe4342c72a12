// The surfer's notification-area icon: rows of icon states with frames for blinking or
// animation, a hidden message window of its own ("SS_Wnd") that receives the icon's mouse
// messages, single clicks told apart from double clicks, and callbacks per mouse message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/tray.h"

namespace veilproxy {

namespace ui = platform::ui;

// The icon's callback message: wParam the icon id, lParam the mouse message.
constexpr ui::MessageId WM_TRAY_NOTIFY = 4702;
constexpr unsigned kTrayIconId = 1;

struct TrayIconFrame {
    ui::Icon icon;
    std::uint32_t delay = 500;
};

struct TrayIconRow {
    std::vector<TrayIconFrame> frames;
    int mode = 1;  // 1 steady, 2 remove, 3 blink, 4 animate
    int currentFrame = 0;
    int lastFrame = 0;
};

using TrayCallback = std::function<void(ui::WParam, ui::LParam)>;

// A hidden window of the class "SS_Wnd" whose messages go to this object.
class CSSWnd {
  public:
    explicit CSSWnd(const ui::ResourceModule* instance);
    // Destroys the window and removes it from the window map, so no message reaches a
    // deleted object.
    virtual ~CSSWnd();
    virtual void Init();
    virtual ui::LResult WindowProc(ui::MessageId message, ui::WParam w, ui::LParam l);
    virtual void OnTimer(ui::MessageId message, unsigned timerId, std::uint32_t time);
    virtual bool SetTimer(unsigned timerId, unsigned milliseconds, ui::TimerProcedure proc = {});
    virtual bool KillTimer(unsigned timerId);
    bool Create();

    ui::WindowHandle m_hWnd;
    const ui::ResourceModule* m_hInstance = nullptr;
};

class CTrayIcon;

class CTrayWnd : public CSSWnd {
  public:
    CTrayWnd(const ui::ResourceModule* instance, CTrayIcon* owner);
    ~CTrayWnd() override;
    ui::LResult WindowProc(ui::MessageId message, ui::WParam w, ui::LParam l) override;
    void OnTimer(ui::MessageId message, unsigned timerId, std::uint32_t time) override;

  private:
    CTrayIcon* owner_;
};

class CTrayIcon {
  public:
    static constexpr const char* kTitle = "Quorvane Anonymous Surfer";
    static constexpr const char* kBalloon = "Welcome to Quorvane Anonymous Surfer...";

    // With a null window the object makes its own hidden window.
    CTrayIcon(const ui::ResourceModule* instance, int rows, int framesPerRow,
              ui::WindowHandle window = {});
    virtual ~CTrayIcon();
    virtual void Reset();

    void SetFrame(int row, int frame, int iconId, std::uint32_t delayMs);
    void SetMode(int row, int mode);
    bool Update(int row, int mode);
    bool RemoveIcon();
    static void AddCallback(ui::MessageId mouseMessage, TrayCallback callback);
    // Frees the process-wide callback list (at exit; tests between cases).
    static void RemoveCallbacks();
    void OnTimer(unsigned timerId);
    void NextFrame(int row);
    ui::Icon GetBlankIcon();

    bool IsAdded() const { return added_; }
    int CurrentRow() const { return currentRow_; }
    int FramesPerRow() const { return framesPerRow_; }
    const TrayIconRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    ui::WindowHandle Window() const { return window_; }

  private:
    friend class CTrayWnd;
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
    ui::TrayIconRecord Record() const;

    std::vector<TrayIconRow> rows_;
    int framesPerRow_ = 2;
    bool added_ = false;
    int currentRow_ = 0;
    ui::Icon blank_;
    const ui::ResourceModule* instance_ = nullptr;
    ui::WindowHandle window_;
    std::unique_ptr<CTrayWnd> ownWindow_;
};

}  // namespace veilproxy
