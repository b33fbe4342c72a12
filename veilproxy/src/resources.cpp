#include "platform/ui/controls/edit.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"
#include "veilproxy/resources.h"

namespace veilproxy {
namespace {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

constexpr ui::Size kPageSize{410, 300};

ui::DialogTemplate Page(unsigned id, std::vector<ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.id = id;
    t.size = kPageSize;
    t.style = ui::style::kChild;
    t.controls = std::move(controls);
    return t;
}

// A skinned dialog: no system caption or border, the frame is painted.
ui::DialogTemplate Skinned(unsigned id, std::string caption, ui::Size size,
                           std::vector<ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = std::move(caption);
    t.size = size;
    t.style = ui::style::kPopup;
    t.controls = std::move(controls);
    return t;
}

ControlTemplate Button(unsigned id, std::string text, ui::Rect r) {
    return ControlTemplate(ControlKind::Button, id, std::move(text), r);
}

ControlTemplate Check(unsigned id, std::string text, ui::Rect r) {
    return ControlTemplate(ControlKind::CheckBox, id, std::move(text), r);
}

ControlTemplate Label(unsigned id, std::string text, ui::Rect r) {
    return ControlTemplate(ControlKind::Static, id, std::move(text), r);
}

ControlTemplate ReadOnlyEdit(unsigned id, ui::Rect r, bool multiLine) {
    return ControlTemplate(ControlKind::Edit, id, "", r)
        .withStyle(ui::es::kReadOnly | (multiLine ? ui::es::kMultiLine : 0));
}

ui::Menu PopupMenu(const char* title, std::vector<std::pair<unsigned, const char*>> items) {
    ui::Menu popup;
    for (const auto& [id, text] : items) {
        popup.append(id, text);
    }
    ui::Menu bar;
    bar.appendPopup(title, popup);
    return bar;
}

}  // namespace

void RegisterSurferResources(ui::ResourceModule& module) {
    module.addDialog(Skinned(
        IDD_MAIN, "Quorvane Anonymous Surfer", {560, 390},
        {Label(1000, "", {10, 40, 130, 380}), Label(1001, "", {140, 40, 550, 340}),
         ControlTemplate(ControlKind::ImageCombo, 1027, "", {140, 352, 320, 480}),
         Button(1028, "Help", {470, 352, 550, 374})}));

    module.addDialog(Page(
        IDD_SITES,
        {ControlTemplate(ControlKind::ListView, 1002, "", {5, 5, 405, 215}),
         Button(1011, "Show all sites", {5, 222, 200, 244}),
         Button(1010, "Hide all sites", {210, 222, 405, 244}),
         Button(1009, "Hide sites subject to default options", {5, 248, 405, 270}),
         Button(1008, "Remove all sites", {5, 274, 200, 296}),
         Button(1007, "Remove sites subject to default options", {210, 274, 405, 296})}));

    module.addDialog(Skinned(
        IDD_BLOCKING_OPTIONS, "Blocking Options", {300, 250},
        {Check(1005, "Default Blocking Options", {15, 40, 285, 58}),
         Label(1012, "Custom Blocking", {15, 64, 285, 80}),
         Check(1006, "Block the whole site", {30, 84, 285, 102}),
         Check(1007, "Block Images", {30, 106, 285, 124}),
         Check(1008, "Block popups", {30, 128, 285, 146}),
         Check(1009, "Block user information", {30, 150, 285, 168}),
         Check(1010, "Route IP through anonymous hub", {30, 172, 285, 190}),
         ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {60, 212, 140, 236}),
         Button(ui::id::kCancel, "Cancel", {160, 212, 240, 236})}));

    module.addDialog(Page(IDD_EVENTS,
                          {ControlTemplate(ControlKind::ListView, 1013, "", {5, 5, 405, 265}),
                           Button(1014, "Clear All Events", {5, 272, 200, 294})}));

    module.addDialog(Skinned(
        IDD_EVENT_INFO, "Event Information", {360, 170},
        {Label(1015, "URL", {15, 40, 90, 58}), ReadOnlyEdit(1016, {95, 38, 345, 60}, false),
         Label(1017, "Command", {15, 70, 90, 88}), ReadOnlyEdit(1018, {95, 68, 345, 90}, false),
         ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {90, 130, 170, 154}),
         Button(ui::id::kCancel, "Cancel", {190, 130, 270, 154})}));

    module.addDialog(Skinned(
        IDD_EVENT_DETAILS, "Event Information", {460, 430},
        {Label(1015, "URL", {15, 40, 90, 58}), ReadOnlyEdit(1016, {95, 38, 445, 60}, false),
         Label(1017, "Command", {15, 70, 90, 88}), ReadOnlyEdit(1018, {95, 68, 445, 90}, false),
         Label(1019, "Before", {15, 100, 445, 116}), ReadOnlyEdit(1020, {15, 118, 445, 238}, true),
         Label(1021, "After", {15, 246, 445, 262}), ReadOnlyEdit(1022, {15, 264, 445, 384}, true),
         ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {140, 396, 220, 420}),
         Button(ui::id::kCancel, "Cancel", {240, 396, 320, 420})}));

    module.addDialog(Page(
        IDD_TRACE, {Button(1022, "Refresh", {5, 272, 120, 294}),
                    ControlTemplate(ControlKind::ListView, 1002, "", {5, 5, 120, 265}),
                    ControlTemplate(ControlKind::ListView, 1003, "", {125, 5, 405, 265})}));

    module.addDialog(Page(
        IDD_WIPE, {ControlTemplate(ControlKind::GroupBox, 1017, "Clear these items", {5, 5, 405, 200}),
                   Check(1019, "Internet History", {20, 30, 390, 50}),
                   Check(1013, "Cookies", {20, 55, 390, 75}),
                   Check(1014, "Temporary Internet Files", {20, 80, 390, 100}),
                   Check(1015, "Recent Documents", {20, 105, 390, 125}),
                   Check(1016, "Recent MS Office Documents", {20, 130, 390, 150}),
                   Check(1018, "Recycle Bin", {20, 155, 390, 175}),
                   Button(1020, "Clear Selected Items", {5, 215, 200, 239})}));

    module.addDialog(Page(
        IDD_OPTIONS,
        {ControlTemplate(ControlKind::GroupBox, 1024, "Default Blocking", {5, 5, 200, 130}),
         Check(1007, "Block Images", {15, 25, 195, 45}),
         Check(1008, "Block popups", {15, 50, 195, 70}),
         Check(1009, "Block user information", {15, 75, 195, 95}),
         Check(1010, "Route IP through anonymous hub", {15, 100, 195, 120}),
         ControlTemplate(ControlKind::GroupBox, 1019, "Supported Browsers", {210, 5, 405, 130}),
         Check(1015, "Internet Explorer", {220, 25, 400, 45}),
         Check(1016, "Netscape", {220, 50, 400, 70}), Check(1017, "Opera", {220, 75, 400, 95}),
         Button(1025, "Reselect Anonymous Hub", {5, 140, 200, 164}),
         Button(1033, "Live Update", {210, 140, 405, 164}),
         Label(1029, "Note 1: Close your browser before you change \"Supported Browsers\" options",
               {5, 180, 405, 210}),
         Label(1030, "Note 2: Close your browser before you close this program",
               {5, 215, 405, 245})}));

    module.addMenu(IDR_SITE_MENU, PopupMenu("Site", {{ID_SITE_BLOCKING_OPTIONS, "Blocking options"},
                                                     {ID_SITE_HIDE, "Hide"},
                                                     {ID_SITE_DELETE, "Delete"}}));
    module.addMenu(IDR_EVENT_MENU,
                   PopupMenu("Event", {{ID_EVENT_INFORMATION, "Information"}, {ID_EVENT_DELETE, "Delete"}}));
    module.addMenu(IDR_TRACE_MENU, PopupMenu("Trace", {{ID_TRACE_OPEN, "Open"},
                                                       {ID_TRACE_DELETE, "Delete"},
                                                       {ID_TRACE_DELETE_ALL, "Delete All"}}));
    ui::Accelerator altF4;
    altF4.key = ui::key::kF4;
    altF4.alt = true;
    altF4.command = ID_HIDE_WINDOW;
    module.addAccelerators(IDR_ACCELERATORS, ui::AcceleratorTable({altF4}));
    module.addString(IDS_PREVIOUS_INSTANCE,
                     "Can't open application because there is previous instance running.");
}

}  // namespace veilproxy
