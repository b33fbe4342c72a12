/*
 * Asks for the name of a new scheduled task and closes with OK only when the name can be used. The
 * opening step applies the skin and the language texts. On OK the name is checked for being empty,
 * then for its characters, then against the tasks already in the scheduler. A name that passes is
 * left in m_strTaskName, which the caller should read only after an OK result.
 */
#include "wipewell/task_name_dlg.h"

#include "platform/skin.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

ui::DialogTemplate TaskNameDialogTemplate() {
    ui::DialogTemplate t;
    t.id = 138;
    t.caption = "Quorvane Grellon";
    t.size = {260, 110};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    t.controls = {
        {ui::ControlKind::Static, CTaskNameDlg::kPrompt, "Please Enter the task name",
         {10, 10, 250, 28}},
        ui::ControlTemplate(ui::ControlKind::Edit, CTaskNameDlg::kNameEdit, "", {10, 32, 250, 52})
            .withStyle(ui::es::kAutoHScroll | ui::style::kTabStop),
        {ui::ControlKind::DefaultButton, ui::id::kOk, "OK", {60, 75, 125, 97}},
        {ui::ControlKind::Button, ui::id::kCancel, "Cancel", {135, 75, 200, 97}},
    };
    return t;
}

CTaskNameDlg::CTaskNameDlg(CShredderApp& app, ui::Window* parent)
    : ui::Dialog(TaskNameDialogTemplate(), parent), app_(app) {}

bool CTaskNameDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    // The skin is optional; without one the dialog keeps its plain look.
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->ApplySkin(handle());
    }
    setText(ReadLanguageText(LanguageFilePath(app_.m_szAppPath, app_.m_strLanguage), "10000",
                             "Quorvane Grellon", 100));
    app_.SetLangControlText("10001", kPrompt, "Please Enter the task name", this);
    app_.SetLangControlText("10002", ui::id::kOk, "OK", this);
    app_.SetLangControlText("10003", ui::id::kCancel, "Cancel", this);
    return true;
}

// Each refusal shows a message and returns before endDialog, so the dialog stays open with the
// typed text and m_strTaskName is untouched.
void CTaskNameDlg::onOK() {
    const std::string name = itemText(kNameEdit);
    if (name.empty()) {
        app_.ShowMessageBox(app_.LangString("9057", "Please, Enter the task name."), box::kIconError,
                           this);
        return;
    }
    // The name becomes the task's file name and a token of its command line.
    if (!IsValidTaskName(name)) {
        app_.ShowMessageBox(
            app_.LangString("9058",
                           "A task name can't hold any of the characters \\ / : * ? \" < > |, "
                           "nor end with a blank or a dot. Please, Specify another name."),
            box::kIconError, this);
        return;
    }
    // Without a scheduler driver there is no list to compare with, and the name is accepted after
    // the first two checks.
    if (app_.m_pScheduleDriver) {
        try {
            const CScheduleDriver& schedule = *app_.m_pScheduleDriver;
            // Refreshed on each OK, so tasks added or removed while the dialog was open are taken
            // into account.
            schedule.Refresh();
            CJobDriver job;
            // Jobs are numbered from 1 and Job takes a 16-bit index, hence the cap at 32767. The
            // counter is 32 bits wide, so it can step past the cap and end the loop.
            for (std::int32_t i = 1; i <= schedule.Count() && i <= INT16_MAX; ++i) {
                job.attach(schedule.Job(static_cast<std::int16_t>(i)));
                if (job.GetName() == name) {
                    app_.ShowMessageBox(
                        app_.LangString("9016",
                                       "There's a task with this name. Please, Specify another "
                                       "name."),
                        box::kIconError, this);
                    return;
                }
            }
        } catch (const platform::com::DispatchError& e) {
            ReportAutomationError(e, this, app_.m_szTitle);
            return;
        }
    }
    m_strTaskName = name;
    endDialog(ui::id::kOk);
}

}  // namespace wipewell
