// Shared state of the window model inside the platform layer.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/display.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"

namespace platform::ui {

// An internal message of the model: the user picks item wParam of a list-like control.
namespace msg {
constexpr MessageId kChooseItem = 0x7FF0;
}

class MessageQueue {
  public:
    MessageQueue();
    ~MessageQueue();
    static MessageQueue& current();
    static MessageQueue* currentIfAny();

    void post(const Message& m);
    LResult sendFromOtherThread(const Message& m);
    bool invokeFromOtherThread(WindowHandle h, const std::function<void(Window&)>& fn);

    // Runs one piece of work; false when there was none (or a quit message is waiting).
    bool processOne();
    bool quitPending();
    // Waits for a posted message or the next timer (moving a virtual clock forward).
    void waitForWork(std::optional<clock::Monotonic> until = std::nullopt);
    bool runIdleHandler();

    void setTimer(WindowHandle w, unsigned id, Duration period, TimerProcedure proc,
                  std::function<void()> internal = {});
    bool killTimer(WindowHandle w, unsigned id);
    void killTimersOf(WindowHandle w);
    std::optional<clock::Monotonic> nextDue();

    void clear();
    void schedulePaint(Window* w);
    void bury(Window* w);
    void collectGarbage();

    std::function<bool()> idleHandler;
    int dispatchDepth = 0;

  private:
    struct Sent {
        Message message;
        std::function<void(Window&)> invoke;
        std::promise<LResult> done;
    };
    struct Timer {
        WindowHandle window;
        unsigned id = 0;
        Duration period{0};
        clock::Monotonic due;
        TimerProcedure procedure;
        std::function<void()> internal;
    };
    void processMessage(Message m);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Message> posted_;
    std::deque<std::shared_ptr<Sent>> sent_;
    std::vector<Timer> timers_;
    std::vector<WindowHandle> paints_;
    std::vector<std::unique_ptr<Window>> graveyard_;
};

// How far the monotonic clock moves during a prescribed wait: the whole wait on a virtual
// clock, the scaled wait on a real one.
clock::Monotonic::duration clockSpan(Duration d);
bool clockIsVirtual();
void advanceVirtualClock(clock::Monotonic::duration d);

// Dispatches one message taken from a queue: pre-translation from the target up, then the
// window's routing.
void processQueuedMessage(Message& m);

// The modal loop shared by dialogs and property sheets: runs until `running` is false; at the
// first idle moment it shows `w` when it is not shown. When idle it runs the idle handler, then
// lets the host's display show `w` and inject its user's input. False when a quit message
// ended it.
bool runModalLoop(Window& w, const bool& running);

// Disables the top-level window of a modal window's parent for its lifetime, when it was
// enabled.
class ModalOwner {
  public:
    explicit ModalOwner(Window* parent);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

  private:
    WindowHandle owner_;
};

struct WindowSystem {
    // A window the model made itself: deleted once destroyed.
    static void ownByModel(Window& w) { w.setOwnedByModel(true); }

    struct Entry {
        Window* window = nullptr;
        MessageQueue* queue = nullptr;
        bool topLevel = false;
        std::string title;  // copies for readers on other threads
        std::string className;
    };
    static WindowSystem& get();

    std::mutex mutex;  // guards `table`
    std::map<std::uint32_t, Entry> table;
    std::uint32_t nextSerial = 1;
    std::map<std::string, WindowClass, std::less<>> classes;
    std::map<std::string, WindowFactory, std::less<>> factories;
    std::map<std::string, MessageId, std::less<>> registered;

    Size screen{1024, 768};
    Duration doubleClick{500};
    WindowHandle active;
    WindowHandle focus;
    WindowHandle capture;
    Cursor cursor;

    struct Tracking {
        WindowHandle window;
        bool leave = false;
        bool hover = false;
        Duration hoverTime{400};
        Point point;
    } tracking;
    std::uint32_t hoverTimerSerial = 0;
    struct LastPress {
        WindowHandle window;
        MouseButton button = MouseButton::Left;
        clock::Monotonic when;
        Point point;
        bool valid = false;
    } lastPress;
    struct LastTrayPress {
        WindowHandle window;
        unsigned icon = 0;
        MouseButton button = MouseButton::Left;
        clock::Monotonic when;
        bool valid = false;
    } lastTrayPress;
    struct Drag {
        WindowHandle window;
        Point start;  // screen
        Rect rect;
        bool active = false;
    } drag;
    WindowHandle pointerWindow;
    Point pointer;  // on the screen, where the last mouse input put it
    unsigned buttonsDown = 0;  // bit 0 left, bit 1 right
    std::vector<std::string> droppedFiles;
    // The keyboard's way to the window menu where Alt+Space is not the program's: Alt pressed
    // and released with no other key between (altAlone), after which the top-level window
    // waits for its menu key (keyMenu): Space opens the window menu.
    bool altAlone = false;
    WindowHandle keyMenu;
    char swallowedCharacter = 0;  // the character of a key the menu took

    WindowHandle allocate(Window* w, bool topLevel, const std::string& title,
                          const std::string& className);
    void retitle(WindowHandle h, const std::string& title);
    void release(WindowHandle h);
    Entry lookup(WindowHandle h);
};

const WindowClass* findWindowClass(std::string_view name);

// Tells the display what changed on the top-level window of `window`.
void notifyDisplay(Window& window, DisplayChange change);

// Whether edit boxes and list boxes on a window keep their own (white) brush, as on a dialog,
// or take the dialog background too, as on a property sheet's frame.
enum class FieldBrush { Own, Dialog };
// Answers msg::ControlColor for a control on a window with the dialog colours: the dialog's
// text colour, and its background as the brush but for the fields that keep their own.
LResult answerWithDialogColors(ControlColorRequest& request, FieldBrush fields);

}  // namespace platform::ui
