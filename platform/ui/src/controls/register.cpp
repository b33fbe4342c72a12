// The window classes of the built-in controls.
#include <mutex>

#include "internal.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/window_class.h"

namespace platform::ui {

void registerBuiltInControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerWindowFactory(classname::Static, [] { return std::make_unique<Static>(); });
        registerWindowFactory(classname::Button, [] { return std::make_unique<Button>(); });
        registerWindowFactory(classname::Edit, [] { return std::make_unique<Edit>(); });
        registerWindowFactory(classname::ComboBox, [] { return std::make_unique<ComboBox>(); });
        registerWindowFactory(classname::ImageCombo, [] { return std::make_unique<ImageCombo>(); });
        registerWindowFactory(classname::ListBox, [] { return std::make_unique<ListBox>(); });
        registerWindowFactory(classname::ListView, [] { return std::make_unique<ListView>(); });
        registerWindowFactory(classname::ProgressBar,
                              [] { return std::make_unique<ProgressBar>(); });
        registerWindowFactory(classname::ToolTip, [] { return std::make_unique<ToolTip>(); });
        registerWindowFactory(classname::TabControl, [] { return std::make_unique<TabControl>(); });
    });
}

}  // namespace platform::ui
