// Message boxes shown through the host, and the program's title that captions them.
#include "platform/ui/message_box.h"

#include <algorithm>

#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {
std::string g_applicationTitle;
}  // namespace

std::vector<std::pair<int, const char*>> messageBoxButtons(unsigned style) {
    switch (style & mb::kButtonMask) {
        case mb::kOkCancel:
            return {{id::kOk, "OK"}, {id::kCancel, "Cancel"}};
        case mb::kAbortRetryIgnore:
            return {{id::kAbort, "Abort"}, {id::kRetry, "Retry"}, {id::kIgnore, "Ignore"}};
        case mb::kYesNoCancel:
            return {{id::kYes, "Yes"}, {id::kNo, "No"}, {id::kCancel, "Cancel"}};
        case mb::kYesNo:
            return {{id::kYes, "Yes"}, {id::kNo, "No"}};
        case mb::kRetryCancel:
            return {{id::kRetry, "Retry"}, {id::kCancel, "Cancel"}};
        default:
            return {{id::kOk, "OK"}};
    }
}

int messageBoxDefaultButton(unsigned style) {
    const auto buttons = messageBoxButtons(style);
    std::size_t index = (style & mb::kDefaultButton3) ? 2 : (style & mb::kDefaultButton2) ? 1 : 0;
    index = std::min(index, buttons.size() - 1);
    return buttons[index].first;
}

int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned style) {
    Window* top = owner != nullptr && owner->exists() ? owner->topLevel() : nullptr;
    WindowHandle topHandle = top != nullptr ? top->handle() : WindowHandle{};
    bool wasEnabled = top != nullptr && top->enable(false);
    MessageBoxRequest request;
    request.owner = owner != nullptr ? owner->handle() : WindowHandle{};
    request.text = std::string(text);
    request.caption = caption.empty() ? std::string("Error") : std::string(caption);
    request.style = style;
    // A box may be the first thing a program shows: its display (and that display's host) is
    // chosen now, as for a first window.
    display();
    int answer = host().messageBox(request);
    if (wasEnabled) {
        if (Window* again = fromHandle(topHandle)) {
            again->enable(true);
        }
    }
    return answer;
}

void setApplicationTitle(std::string title) {
    g_applicationTitle = std::move(title);
}

const std::string& applicationTitle() {
    return g_applicationTitle;
}

}  // namespace platform::ui
