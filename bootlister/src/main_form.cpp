// The main form's start-up and unload, the list and its row buttons, the blinking note and
// the language switch.
#include "bootlister/main_form.h"

#include "bootlister/about_form.h"
#include "bootlister/add_task_form.h"
#include "bootlister/form_support.h"
#include "bootlister/form_templates.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace bootlister {

namespace ui = platform::ui;
using namespace main_ids;

namespace {

// The name by which a running instance of the program is known.
constexpr std::string_view kInstanceName = "Quorvane DidadIr Edozido";

// The order must match StartupEntry::Fields(), because RefreshList uses a field's index as its
// column number.
constexpr std::array<const char*, StartupEntry::kFieldCount> kColumnHeadings = {
    "Task Name", "Status", "Load From", "User", "When?", "Location"};

}  // namespace

// Handlers are bound here, while the list and the captions are filled in onLoad.
frmMain::frmMain(std::string programFolder)
    : ui::Form(MainFormTemplate()), language_(std::move(programFolder)), list_(language_) {
    onClick("cmdDisable", [this] { OnDisable(); });
    onClick("cmdRemove", [this] { OnRemove(); });
    onClick("cmdReset", [this] { OnReset(); });
    onClick("cmdAddTask", [this] { OnAddTask(); });
    onChange("ComboLang", [this] { OnLanguageChosen(); });
    onTimer("Timer1", [this] { OnBlink(); });
    onNotify(ui::lvn::kItemChanged, ListView1, [this](ui::NotifyHeader& header, ui::LResult&) {
        const auto& change = static_cast<ui::ListViewNotify&>(header);
        // The notification also comes for focus changes and for the row that loses the selection.
        // Only a row going from unselected to selected updates the buttons.
        if ((change.newState & ui::lvis::kSelected) != 0 &&
            (change.oldState & ui::lvis::kSelected) == 0) {
            SetButtonsFromRow(change.item);
            for (unsigned id : {cmdDisable, cmdRemove, cmdReset, cmdAddTask}) {
                item(id)->invalidate();
            }
        }
    });
    BuildMenuBar();
}

// Defined here because destroying the About form needs the full type of frmAbout, which this
// source includes.
frmMain::~frmMain() = default;

ui::ListView& frmMain::ListView() const {
    return *control<ui::ListView>("ListView1");
}

const std::string& frmMain::MessageText(int key) const {
    // Message keys start at 410, so key 412 reads index 2. The index is not checked: a key below
    // 410 or past the loaded messages must not be passed.
    return messages_[static_cast<std::size_t>(key - 410)];
}

void frmMain::onLoad() {
    ui::setApplicationTitle(std::string(kAppTitle));
    if (const ui::Icon icon = ui::resources().loadIcon(kProgramIcon)) {
        setIcon(icon, true);
        setIcon(icon, false);
    }
    SkinForm(skin_, *this, language_.ProgramFolder());

    bool existed = false;
    std::error_code error;
    // The named mutex exists as long as some instance holds it open, so existed tells that another
    // one is running.
    instance_ = platform::sync::NamedMutex::create(kInstanceName, false, &existed, error);
    if (existed) {
        // Set before unload, because onUnload reads it to decide whether to store the language.
        secondInstance_ = true;
        unload();
        return;
    }

    // The stored language has to be in place before captions are set and sources listed, since the
    // status texts come from the language file.
    language_.LoadLanguageChoice();
    ui::ListView& view = ListView();
    view.setExtendedStyle(0, ui::lvsx::kFullRowSelect);
    // Columns come before rows, as the fields after the first are written into them.
    for (std::size_t c = 0; c < kColumnHeadings.size(); ++c) {
        view.insertColumn(static_cast<int>(c), {kColumnHeadings[c], 100, 0});
    }
    languageFiles_ = FillLanguageCombo();
    if (languageFiles_) {
        ApplyCaptions();
    }
    list_.ListAllSources();
    ShowListFromTop();
}

void frmMain::onUnload() {
    // A second instance ends before it read the choice: storing its default would overwrite
    // what the running instance keeps.
    if (!secondInstance_) {
        language_.SaveLanguageChoice();
    }
    if (about_ && about_->isLoaded()) {
        about_->unload();
    }
    // Closing the mutex frees the name, so the program can be started again.
    instance_.close();
}

// Rebuilds the view from list_, so a view row and an index into list_.Rows() are the same number.
// The handlers depend on this, and the view must not be sorted by itself.
void frmMain::RefreshList() {
    ui::ListView& view = ListView();
    view.deleteAllItems();
    const std::vector<StartupEntry>& rows = list_.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = view.insertItem(static_cast<int>(i), rows[i].TaskName);
        const auto fields = rows[i].Fields();
        // Starts at 1 because insertItem has already put the task name in column 0.
        for (std::size_t c = 1; c < fields.size(); ++c) {
            view.setItemText(row, static_cast<int>(c), *fields[c]);
        }
    }
}

void frmMain::ShowListFromTop() {
    RefreshList();
    if (!list_.Rows().empty()) {
        SelectRow(0);
        // Set directly as well, so the buttons do not depend on a selection notification.
        SetButtonsFromRow(0);
    }
}

int frmMain::SelectedRow() const {
    return ListView().selectedItem();
}

void frmMain::SelectRow(int row) {
    ListView().setItemState(row, ui::lvis::kSelected | ui::lvis::kFocused,
                            ui::lvis::kSelected | ui::lvis::kFocused);
}

// Statuses are compared as text in the current language, so rows must have been listed in that
// language. A status that is neither enabled nor disabled turns Remove off and leaves the other
// button's caption alone. A row out of range changes nothing.
void frmMain::SetButtonsFromRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= list_.Rows().size()) {
        return;
    }
    const StatusTexts texts = StatusTexts::Load(language_);
    const std::string& status = list_.Rows()[static_cast<std::size_t>(row)].Status;
    if (status == texts.Enabled) {
        setItemText(cmdDisable, disableText_);
        enableItem(cmdRemove, true);
    } else if (status == texts.Disabled) {
        setItemText(cmdDisable, enableText_);
        enableItem(cmdRemove, true);
    } else {
        enableItem(cmdRemove, false);
    }
}

void frmMain::OnDisable() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const StatusTexts texts = StatusTexts::Load(language_);
    list_.ToggleStatus(static_cast<std::size_t>(row));
    const std::string& status = list_.Rows()[static_cast<std::size_t>(row)].Status;
    // The button names the next action, not the present state: a disabled row offers to enable.
    setItemText(cmdDisable, status == texts.Disabled ? enableText_ : disableText_);
    // OnRemove turns this button off for a marked row; toggling the status makes it available
    // again.
    enableItem(cmdRemove, true);
    ListView().setItemText(row, 1, status);
}

void frmMain::OnRemove() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // The row is marked and stays in the view with its new status in column 1.
    list_.MarkRemove(static_cast<std::size_t>(row));
    enableItem(cmdRemove, false);
    ListView().setItemText(row, 1, list_.Rows()[static_cast<std::size_t>(row)].Status);
}

void frmMain::OnReset() {
    list_.ResetAll();
    ShowListFromTop();
}

void frmMain::OnAddTask() {
    // The form gets a reference to this one and lives until showModal returns.
    frmAddTask form(*this);
    form.showModal();
}

void frmMain::OnBlink() {
    noteShown_ = !noteShown_;
    showItem(lblNote, noteShown_);
}

// Lists the sources anew, so status changes not yet applied are lost; OnLanguageChosen asks the
// user before it comes here.
void frmMain::Relist() {
    list_.Clear();
    list_.ListAllSources();
    ShowListFromTop();
    for (unsigned id : {cmdDisable, cmdRemove, cmdReset, cmdAddTask}) {
        item(id)->invalidate();
    }
}

void frmMain::OnLanguageChosen() {
    auto& combo = *control<ui::ImageCombo>("ComboLang");
    const int chosen = combo.currentSelection();
    if (chosen < 0) {
        return;
    }
    if (ui::messageBox(this, "This will reset the startup list,continue?!", kAppTitle,
                       ui::mb::kYesNo | ui::mb::kIconQuestion) != ui::id::kYes) {
        // On a refusal the box already shows the new choice, so it is put back. Items carry no
        // extension: "Arabic.ini" loses its last 4 characters and "Arabic" is looked up. The min
        // keeps the subtraction from wrapping on a name shorter than that.
        const std::string& current = language_.Language();
        combo.setCurrentSelection(
            combo.findStringExact(-1, current.substr(0, current.size() - std::min<std::size_t>(
                                                                              4, current.size()))));
        redraw();
        return;
    }
    const std::string name = combo.itemText(chosen) + ".ini";
    // Choosing the current language again skips the captions but still relists.
    if (name != language_.Language()) {
        // The language changes before Relist, so the rows get status texts that SetButtonsFromRow
        // can match.
        language_.SetLanguage(name);
        ApplyCaptions();
    }
    Relist();
}

}  // namespace bootlister
