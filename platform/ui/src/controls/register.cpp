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
        registerWindowFactory(classname::kStatic, [] { return std::make_unique<Static>(); });
        registerWindowFactory(classname::kButton, [] { return std::make_unique<Button>(); });
        registerWindowFactory(classname::kEdit, [] { return std::make_unique<Edit>(); });
        registerWindowFactory(classname::kComboBox, [] { return std::make_unique<ComboBox>(); });
        registerWindowFactory(classname::kImageCombo, [] { return std::make_unique<ImageCombo>(); });
        registerWindowFactory(classname::kListBox, [] { return std::make_unique<ListBox>(); });
        registerWindowFactory(classname::kListView, [] { return std::make_unique<ListView>(); });
        registerWindowFactory(classname::kProgressBar,
                              [] { return std::make_unique<ProgressBar>(); });
        registerWindowFactory(classname::kToolTip, [] { return std::make_unique<ToolTip>(); });
        registerWindowFactory(classname::kTabControl, [] { return std::make_unique<TabControl>(); });
    });
}

}  // namespace platform::ui
