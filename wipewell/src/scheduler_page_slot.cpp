#include "wipewell/scheduler_page_slot.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

ui::DialogTemplate PlaceholderTemplate() {
    ui::DialogTemplate t;
    t.id = 109;
    t.caption = "Scheduler";
    t.size = {420, 300};
    t.style = ui::style::Child;
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::GroupBox, 1043, "Scheduler", {8, 6, 412, 292}),
    };
    return t;
}

}  // namespace

CSchedulerPlaceholderPage::CSchedulerPlaceholderPage() : ui::PropertyPage(PlaceholderTemplate()) {}

}  // namespace wipewell
