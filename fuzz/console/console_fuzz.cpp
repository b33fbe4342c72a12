// Feeds arbitrary lines to the console display as its user's commands: a dialog with a check
// box, radio buttons, an edit box, a combo box, a tab control, a report list whose rows open a
// context menu, a menu bar, an icon in the notification area whose right click opens a popup
// menu, and room for dropped files. Whatever is typed, the dialog ends (at the latest when the
// input does) and nothing reads outside what it printed.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"

namespace ui = platform::ui;

namespace {

constexpr ui::MessageId kTrayMessage = ui::msg::kUser + 1;

ui::DialogTemplate FuzzTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.caption = "Fuzz";
    t.size = {260, 170};
    t.exStyle = ui::exstyle::kAcceptFiles;
    t.controls = {
        ControlTemplate(ControlKind::Edit, 1001, "", {70, 10, 250, 30}),
        ControlTemplate(ControlKind::CheckBox, 1002, "&Wrap", {10, 35, 120, 55}),
        ControlTemplate(ControlKind::RadioButton, 1003, "&Small", {130, 35, 190, 55})
            .withStyle(ui::style::kGroup),
        ControlTemplate(ControlKind::RadioButton, 1004, "&Large", {190, 35, 250, 55}),
        ControlTemplate(ControlKind::ComboBox, 1005, "", {10, 60, 120, 80}),
        ControlTemplate(ControlKind::Custom, 1006, "", {130, 60, 250, 80})
            .ofClass(ui::classname::kTabControl),
        ControlTemplate(ControlKind::Button, 1007, "Owner", {10, 85, 90, 105})
            .withStyle(ui::bs::kOwnerDraw),
        ControlTemplate(ControlKind::ListView, 1008, "", {100, 85, 250, 135}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {100, 140, 170, 160}),
        ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {180, 140, 250, 160}),
    };
    return t;
}

class FuzzDialog : public ui::Dialog {
  public:
    FuzzDialog() : ui::Dialog(FuzzTemplate()) {
        on(kTrayMessage, [this](ui::WParam, ui::LParam mouse) {
            if (mouse == ui::msg::kRightButtonUp) {
                ui::Menu menu;
                menu.append(41, "&Open");
                menu.append(42, "&Grayed");
                menu.enable(42, ui::By::Command, false);
                ui::Menu more;
                more.append(43, "Inner");
                menu.appendPopup("More", more);
                ui::trackPopupMenu(menu, ui::popup::kLeftButton, {0, 0}, this);
            }
            return 0;
        });
        on(ui::msg::kContextMenu, [this](ui::WParam, ui::LParam) {
            ui::Menu menu;
            menu.append(44, "&Delete");
            ui::trackPopupMenu(menu, ui::popup::kLeftButton, {0, 0}, this);
            return ui::LResult{0};
        });
    }

  protected:
    bool onInitDialog() override {
        for (const char* c : {"Red", "Green", "Blue"}) {
            control<ui::ComboBox>(1005)->addString(c);
        }
        control<ui::TabControl>(1006)->insertItem(0, "First");
        control<ui::TabControl>(1006)->insertItem(1, "Second");
        auto* list = control<ui::ListView>(1008);
        list->insertColumn(0, {"Name", 60});
        list->insertColumn(1, {"Size", 40});
        for (const char* row : {"alpha", "beta"}) {
            list->setItemText(list->insertItem(list->itemCount(), row), 1, "1 KB");
        }
        ui::Menu file;
        file.append(51, "&Save");
        ui::Menu bar;
        bar.appendPopup("&File", file);
        setMenuBar(bar);
        ui::TrayIconRecord r;
        r.window = handle();
        r.id = 1;
        r.flags = ui::trayflag::kMessage | ui::trayflag::kTip;
        r.callbackMessage = kTrayMessage;
        r.tip = "Fuzz";
        ui::notifyTray(ui::TrayAction::Add, r);
        return ui::Dialog::onInitDialog();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    {
        platform::console::ConsoleHost console(in, out);
        ui::ScopedHost scoped(console);
        FuzzDialog dialog;
        dialog.runModal();
    }
    ui::tray::reset();
    ui::destroyAllWindows();
    ui::clearMessageQueue();
    return 0;
}
