// Window classes: the procedure, cursor, icon and background a class gives its windows, and the
// factories that make model-owned windows of a class.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/cursor.h"
#include "platform/ui/message.h"

namespace platform::ui {

class Window;
struct CreateParams;

// Window procedures of registered window classes.
using WindowProcedure = std::function<LResult(WindowHandle, MessageId, WParam, LParam)>;

struct WindowClass {
    std::string name{};
    WindowProcedure procedure;  // empty: the default behaviour only
    Cursor cursor{};
    Icon icon{};
    std::optional<Color> background{};
    // Whether a second press within the double-click time arrives as a double click (else as
    // another press).
    bool doubleClicks = false;
};

// Registers a class; false when the name is taken (the first registration stays).
bool registerWindowClass(WindowClass windowClass);
bool isWindowClassRegistered(std::string_view name);
// Creates a model-owned window of a registered or built-in class.
Window* createWindow(const CreateParams& params);
// Built-in control classes register their factories here.
using WindowFactory = std::function<std::unique_ptr<Window>()>;
void registerWindowFactory(std::string name, WindowFactory factory);
// Adds the built-in control classes to the window factories (done on first use of the model).
void registerBuiltInControls();

}  // namespace platform::ui
