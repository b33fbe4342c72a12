// The message queue of the calling thread.
//
// One message queue per thread holds posted messages, paints and timers; timers run on
// platform::clock, so a test on a ManualSource moves through virtual time.
#pragma once

#include <functional>

#include "platform/ui/message.h"

namespace platform::ui {

class Window;

// Runs everything that is due now: sent and posted messages, paints and due timers; then the
// host may show what changed and feed its user's input (Host::displayPumped), which runs in
// turn. Returns false when a quit message was met (it stays queued for the enclosing loop).
bool pumpMessages();
// The same, but `go` is asked before each message and the pass stops once it answers false: a
// handler that ends the caller's work leaves what came after it in the queue.
bool pumpMessagesWhile(const std::function<bool()>& go);
// Runs the queue until `done` returns true or a quit message arrives; when idle it calls the
// idle handler, then waits for the next timer or message. Returns false on quit.
bool runUntil(const std::function<bool()>& done);
// Runs the queue for a prescribed duration; on a ManualSource the virtual clock is moved from
// timer to timer.
void runFor(Duration d);
// Posts msg::Quit to the calling thread's queue.
void postQuit(int exitCode);
// An idle handler is called whenever a loop of this thread has nothing to do, before it
// waits. It returns true when it did something (the loop then looks again).
void setIdleHandler(std::function<bool()> handler);
class ScopedIdleHandler {
  public:
    explicit ScopedIdleHandler(std::function<bool()> handler);
    ~ScopedIdleHandler();
    ScopedIdleHandler(const ScopedIdleHandler&) = delete;
    ScopedIdleHandler& operator=(const ScopedIdleHandler&) = delete;

  private:
    std::function<bool()> previous_{};
};
// Runs `fn` on the thread that owns the window and waits for it; false when the window is
// gone.
bool invokeOn(WindowHandle h, const std::function<void(Window&)>& fn);
// Destroys every window of the calling thread (end of a program or a test).
void destroyAllWindows();
// Drops every posted message (a quit message too) and every timer of the calling thread.
void clearMessageQueue();

}  // namespace platform::ui
