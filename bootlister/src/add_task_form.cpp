/*
 * Asks for a name, a source and a command, and hands them to the main form's startup list as a new
 * row. The source combo is filled from freshly loaded labels, and the chosen label's text, not its
 * index, tells the list which source is meant. Choosing a source also decides whether the name box
 * is enabled. The main form is refreshed only when a row was added.
 */
#include "bootlister/add_task_form.h"

#include "bootlister/form_support.h"
#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"

namespace bootlister {

namespace ui = platform::ui;
using namespace add_ids;

frmAddTask::frmAddTask(frmMain& main) : ui::Form(AddTaskFormTemplate(), &main), main_(main) {
    onChange("Combo1", [this] { OnSourceChosen(); });
    onClick("Command1", [this] { OnBrowse(); });
    onClick("cmdAdd", [this] { OnAdd(); });
    onClick("cmdCancel", [this] { unload(); });
}

void frmAddTask::onLoad() {
    LanguagePack& language = main_.Language();
    SkinForm(skin_, *this, language.ProgramFolder());
    SetLayoutFor(*this, language.Language());
    if (main_.HasLanguageFiles()) {
        auto text = [&](int key) { return language.SetCaptionfromINI(key, ""); };
        setText(text(201));
        setItemText(Label1, text(151));
        setItemText(Label3, text(202));
        setItemText(Label5, text(156));
        setItemText(cmdAdd, text(203));
        setItemText(cmdCancel, text(204));
        setItemText(Command1, text(205));
    }
    auto& sources = *control<ui::ComboBox>("Combo1");
    for (const std::string& label : main_.List().GetSources().LoadSourceLabels()) {
        sources.addString(label);
    }
    // The handlers read the current selection without checking it, so the combo must have one
    // before the user can press a button.
    sources.setCurrentSelection(0);
}

void frmAddTask::OnSourceChosen() {
    const auto& sources = *control<ui::ComboBox>("Combo1");
    enableItem(txtName,
               main_.List().TaskNameEditable(sources.itemText(sources.currentSelection())));
}

void frmAddTask::OnBrowse() {
    ui::FileDialogRequest request;
    request.owner = handle();
    request.open = true;
    request.filter = "Programs (*.exe)|*.exe|All Files (*.*)|*.*";
    const std::optional<std::vector<std::string>> chosen = ui::host().fileDialog(request);
    // Only the first returned path is used; when none comes back the box is emptied, whatever it
    // held.
    setItemText(txtLocation, chosen && !chosen->empty() ? chosen->front() : std::string());
}

void frmAddTask::OnAdd() {
    const auto& sources = *control<ui::ComboBox>("Combo1");
    std::string problem;
    // The problem text is shown only for Refused; an Incomplete entry gets the fixed message 411
    // instead.
    const AddTaskResult added =
        main_.List().AddTask(itemText(txtName), sources.itemText(sources.currentSelection()),
                             itemText(txtLocation), &problem);
    switch (added) {
        case AddTaskResult::Incomplete:
            ui::messageBox(this, main_.MessageText(411), kAppTitle, ui::mb::kOk);
            break;
        case AddTaskResult::Refused:
            ui::messageBox(this, "The task cannot be added: " + problem + ".", kAppTitle,
                           ui::mb::kOk | ui::mb::kIconError);
            break;
        case AddTaskResult::Added:
            main_.RefreshList();
            break;
    }
    // All three outcomes end here, so after an incomplete or refused entry the form has to be
    // opened again.
    unload();
}

}  // namespace bootlister
