// The windows of the process by handle: looking them up, finding top-level windows by title,
// and sending and posting to a handle, also one of another thread or process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

class Window;

// The window with that handle in this process, or null.
Window* fromHandle(WindowHandle h);
bool isWindow(WindowHandle h);
// Top-level windows of this process, in creation order.
std::vector<Window*> topLevelWindows();
// A top-level window of this process with exactly that title (and class, when given).
Window* findWindow(std::string_view title, std::string_view className = {});

// Sends or posts by handle. Posting works from any thread; a post to a window of another
// process goes over the bus. Sending to a window of another thread waits until that thread's
// queue has run the handler.
LResult send(WindowHandle h, MessageId id, WParam w = 0, LParam l = 0);
bool post(WindowHandle h, MessageId id, WParam w = 0, LParam l = 0);

// Top-level windows of this process as any thread may read them: handle, title, class.
struct WindowSummary {
    WindowHandle handle;
    std::string title;
    std::string className;
};
std::vector<WindowSummary> topLevelSummaries();
// Where posts to windows of other processes go (the bus installs it).
using RemotePoster = std::function<bool(WindowHandle, MessageId, WParam, LParam)>;
void setRemotePoster(RemotePoster poster);

}  // namespace platform::ui
