/*
 * Builds the dialog templates of the main, Add Task and About forms and the main menu bar. Small
 * helpers make the labels, buttons and skin control, and each builder returns a finished value
 * without creating a window. The forms bind handlers and look up controls by the names and ids
 * given here, so a changed name must be changed in the form code as well.
 */
#include "bootlister/form_templates.h"

#include "platform/skin.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace bootlister {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

namespace {

// Fixed single border, no minimise or maximise box.
constexpr std::uint32_t kFixedForm = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
// Not in the task bar.
constexpr std::uint32_t kToolWindow = ui::exstyle::kToolWindow;

// The name is separate from the visible text, so a caption can change with the language while
// lookups by name keep working.
ControlTemplate Label(unsigned id, std::string name, std::string text, ui::Rect r) {
    return ControlTemplate(ControlKind::Static, id, std::move(text), r).named(std::move(name));
}

ControlTemplate Command(unsigned id, std::string name, std::string text, ui::Rect r) {
    return ControlTemplate(ControlKind::Button, id, std::move(text), r).named(std::move(name));
}

// The window class is registered before the template that refers to it is made, since a dialog
// cannot create a control of an unknown class. The control takes one unit at the top left corner,
// and each form adds it last.
ControlTemplate SkinControl(unsigned id) {
    platform::skin::registerControl();
    return ControlTemplate(ControlKind::Custom, id, "", {0, 0, 1, 1})
        .ofClass(platform::skin::kControlClass)
        .named("Skin1");
}

}  // namespace

// frmMain binds to these names, for instance "cmdDisable", "ComboLang" and "Timer1". The language
// box is a drop-down list, so the user can pick a listed language but not type one.
ui::DialogTemplate MainFormTemplate() {
    using namespace main_ids;
    ui::DialogTemplate t;
    t.caption = "Quorvane DidadIr Edozido";
    t.size = {620, 400};
    // The visible style is set here and not in the other two templates.
    t.style = kFixedForm | ui::style::kVisible;
    // Rectangles give left, top, right and bottom edges, not sizes: the list's {10, 35, 610, 280}
    // is 600 wide and 245 high, leaving a margin of 10 in a form 620 wide. The report style gives
    // the list its columns, and single selection lets the form work with one row index. The timer
    // fires every 500 ms, so the note is shown for half a second and hidden for half a second.
    t.controls = {
        Label(Label1, "Label1", "StartUp Programs", {10, 10, 300, 30}),
        ControlTemplate(ControlKind::ListView, ListView1, "", {10, 35, 610, 280})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways)
            .named("ListView1"),
        Command(cmdDisable, "cmdDisable", "&Disable", {10, 290, 120, 315}),
        Command(cmdRemove, "cmdRemove", "&Remove", {130, 290, 240, 315}),
        Command(cmdReset, "cmdReset", "R&eset All", {250, 290, 360, 315}),
        Command(cmdAddTask, "cmdAddTask", "Add &Task", {370, 290, 480, 315}),
        Label(Label3, "Label3", "Select  Language", {10, 330, 130, 350}),
        ControlTemplate(ControlKind::ImageCombo, ComboLang, "", {140, 328, 300, 350})
            .withStyle(ui::cbs::kDropDownList)
            .named("ComboLang"),
        Label(lblNote, "lblNote",
              "Note: no action comes into effect unless you choose an item from the apply menu",
              {10, 365, 610, 385}),
        ControlTemplate(ControlKind::Timer, Timer1).named("Timer1").every(500),
        SkinControl(Skin1),
    };
    return t;
}

// The location box is read-only, so its text has to come from code and not from typing. The
// drop-down list likewise limits "Add in" to the items the form puts there.
ui::DialogTemplate AddTaskFormTemplate() {
    using namespace add_ids;
    ui::DialogTemplate t;
    t.caption = "Add Task";
    t.size = {360, 150};
    t.style = kFixedForm;
    t.exStyle = kToolWindow;
    // Labels and their fields share top and bottom edges row by row, at 10, 40 and 70; a moved
    // field needs its label moved with it.
    t.controls = {
        Label(Label1, "Label1", "Task Name:", {10, 10, 90, 30}),
        ControlTemplate(ControlKind::Edit, txtName, "", {100, 10, 350, 30}).named("txtName"),
        Label(Label3, "Label3", "Add in        :", {10, 40, 90, 60}),
        ControlTemplate(ControlKind::ComboBox, Combo1, "", {100, 40, 350, 60})
            .withStyle(ui::cbs::kDropDownList)
            .named("Combo1"),
        Label(Label5, "Label5", "Location   :", {10, 70, 90, 90}),
        ControlTemplate(ControlKind::Edit, txtLocation, "", {100, 70, 270, 90})
            .withStyle(ui::es::kReadOnly)
            .named("txtLocation"),
        Command(Command1, "Command1", "&Browse", {280, 70, 350, 90}),
        Command(cmdAdd, "cmdAdd", "&Add", {190, 115, 265, 140}),
        Command(cmdCancel, "cmdCancel", "&Cancel", {275, 115, 350, 140}),
        SkinControl(Skin1),
    };
    return t;
}

ui::DialogTemplate AboutFormTemplate() {
    using namespace about_ids;
    ui::DialogTemplate t;
    t.caption = "About Quorvane DidadIr Edozido";
    t.size = {420, 260};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    t.exStyle = kToolWindow;
    // Line1 and Line2 are rectangles one unit high that touch, gray from 125 to 126 and white from
    // 126 to 127. Together they look like one engraved line, so they must be moved as a pair.
    t.controls = {
        ControlTemplate(ControlKind::Static, Picture, "", {10, 10, 42, 42})
            .withStyle(ui::ss::kIcon)
            .named("Picture1"),
        Label(lblTitle, "lblTitle", "DidadIr Edozido", {55, 10, 410, 30}),
        Label(lblVersion, "lblVersion", "Version 1.0.0.1", {55, 35, 410, 55}),
        Label(lblDescription, "lblDescription",
              "Use DidadIr Edozido to Mange your Startup programs you can Enable, "
              "Disable,Remove, and Add startup programs in you system in the most easy and safe "
              "way.",
              {55, 60, 410, 120}),
        ControlTemplate(ControlKind::Static, Line1, "", {10, 125, 410, 126})
            .withStyle(ui::ss::kGrayRect)
            .named("Line1"),
        ControlTemplate(ControlKind::Static, Line2, "", {10, 126, 410, 127})
            .withStyle(ui::ss::kWhiteRect)
            .named("Line2"),
        Label(lblDisclaimer, "lblDisclaimer",
              "Warning: changing what starts with Windows can keep programs you need from "
              "starting. Save your list to a profile before you change it. This program comes "
              "without any warranty.",
              {10, 133, 410, 200}),
        Command(cmdOk, "cmdOk", "&Ok", {300, 205, 410, 225}),
        Command(cmdSysInfo, "cmdSysInfo", "&System Info...", {300, 230, 410, 250}),
        SkinControl(Skin1),
    };
    return t;
}

// Returns the bar with its popups filled. The ids are the link to BuildMenuBar, which attaches a
// handler to each item listed here.
ui::Menu MainMenuBar() {
    using namespace menu_ids;
    ui::Menu edit;
    edit.append(Autoexec, "Autoexec.bat");
    edit.append(ConfigSys, "Config.sys");
    edit.append(Registry, "Registry");
    ui::Menu profile;
    profile.append(SaveProfile, "&Save to profile");
    profile.append(LoadProfile, "&Load from profile");
    // These items share one handler, which tells them apart by id.
    ui::Menu apply;
    apply.append(ApplyRestart, "Apply and &Restart Windows");
    apply.append(ApplyLogOff, "Apply and &LogOff");
    apply.append(ApplyExit, "Apply and& Exit Program");
    apply.append(JustApply, "&Just Apply");
    // The update and visit items are hidden: the bar does not list them.
    ui::Menu help;
    help.append(HelpIndex, "Help &Index");
    help.append(About, "&About");
    // The popups appear in the order in which they are appended, and an ampersand marks the access
    // key of a title.
    ui::Menu bar;
    bar.appendPopup("&Edit", edit);
    bar.appendPopup("&Profile", profile);
    bar.appendPopup("&Apply", apply);
    bar.appendPopup("&Help", help);
    return bar;
}

}  // namespace bootlister
