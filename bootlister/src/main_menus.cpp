// The main form's menus: editing the start-up files and the registry, profiles, the four
// Apply items, help, the updater and the About form.
#include "bootlister/about_form.h"
#include "bootlister/exit_windows.h"
#include "bootlister/form_support.h"
#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace bootlister {

namespace ui = platform::ui;

namespace {

// Descriptions and patterns alternate, separated by bars, so they must stay in pairs.
constexpr std::string_view kProfileFilter =
    "Profiles (*.Pro)|*.Pro|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// A folder of that name does not count as a file, and an error of the machine layer is taken as
// absence.
bool FileExists(const std::string& path) {
    std::uint32_t attributes = 0;
    try {
        return platform::fs::attributes(path, attributes) == platform::fs::Error::None &&
               (attributes & platform::machine::attributes::kDirectory) == 0;
    } catch (const platform::machine::MachineError&) {
        return false;
    }
}

// The file a profile dialog chose; empty when the user cancelled.
std::string ChooseProfile(ui::Window& owner, bool open) {
    ui::FileDialogRequest request;
    request.owner = owner.handle();
    request.open = open;
    request.filter = kProfileFilter;
    const std::optional<std::vector<std::string>> chosen = ui::host().fileDialog(request);
    // Both a cancelled dialog and an empty selection become an empty string; if several files come
    // back, the first is used.
    return chosen && !chosen->empty() ? chosen->front() : std::string();
}

}  // namespace

// Also binds ids that the bar does not show, so each handler stays tied to its id and not to a
// visible item.
void frmMain::BuildMenuBar() {
    using namespace menu_ids;
    setMenuBar(MainMenuBar());
    onCommand(Autoexec, [this] { OnEditFile("autoexec.bat"); });
    onCommand(ConfigSys, [this] { OnEditFile("CONFIG.SYS"); });
    onCommand(Registry, [this] { OnRegistry(); });
    onCommand(SaveProfile, [this] { OnSaveProfile(); });
    onCommand(LoadProfile, [this] { OnLoadProfile(); });
    for (unsigned id : {ApplyRestart, ApplyLogOff, ApplyExit, JustApply}) {
        // The id is captured by value, because the loop variable is gone by the time the item is
        // chosen.
        onCommand(id, [this, id] { OnApply(static_cast<int>(id)); });
    }
    onCommand(HelpIndex, [this] { OnHelpIndex(); });
    onCommand(About, [this] { OnAbout(); });
    onCommand(Update, [this] { OnUpdate(); });
    onCommand(Visit, [] {});
}

void frmMain::ShowProblem(const std::string& text) {
    ui::messageBox(this, text, kAppTitle, ui::mb::kOk | ui::mb::kIconError);
}

void frmMain::OnEditFile(std::string_view fileName) {
    // The file at the root of the Windows folder's drive, else the one on drive C.
    const std::string windows = list_.GetSources().GetWindowsFolder();
    // The first three characters are the drive root: "D:\Windows" gives "D:\", so autoexec.bat is
    // first sought as "D:\autoexec.bat".
    std::string path = windows.substr(0, 3) + std::string(fileName);
    if (!FileExists(path)) {
        path = "C:\\" + std::string(fileName);
    }
    RunProgram(windows + "\\notepad.exe", {path});
}

void frmMain::OnRegistry() {
    // The second button is the default, so pressing Enter at once answers No and the registry
    // editor stays closed.
    if (ui::messageBox(this, MessageText(412), language_.SetCaptionfromINI(425, ""),
                       ui::mb::kYesNo | ui::mb::kIconError | ui::mb::kDefaultButton2) == ui::id::kYes) {
        RunProgram(list_.GetSources().GetWindowsFolder() + "\\regedit.exe");
    }
}

void frmMain::OnSaveProfile() {
    const std::string path = ChooseProfile(*this, false);
    if (path.empty()) {
        return;
    }
    // A FileResult tests true on success, and its problem text already names the path.
    if (const FileResult saved = list_.SaveToProfile(path); !saved) {
        ShowProblem("The profile could not be saved: " + saved.problem);
    }
}

void frmMain::OnLoadProfile() {
    const std::string path = ChooseProfile(*this, true);
    if (path.empty()) {
        return;
    }
    if (const FileResult read = list_.LoadFromProfile(path); !read) {
        ShowProblem("The profile could not be read: " + read.problem);
        // Leaves before the view is refreshed, so the rows shown before stay on screen.
        return;
    }
    ShowListFromTop();
}

// Applies the list first and then deals with the session or the program. sessionEnd is optional:
// no value means that no end of session was asked for, which is different from a request that
// failed.
void frmMain::OnApply(int item) {
    using namespace menu_ids;
    ApplyResult result;
    if (item == ApplyLogOff) {
        result = list_.ApplyAndLogOff();
    } else if (item == ApplyRestart) {
        result = list_.ApplyAndRestart();
    } else {
        // Covers both plain apply and apply with exit; they part further down, after the result is
        // known.
        result = list_.ApplyNow();
    }
    // The view is refreshed before any message box, so the user sees the list as it is after
    // applying while reading the problem.
    ShowListFromTop();
    if (!result.Ok()) {
        ShowProblem(result.Message());
    }
    if (result.sessionEnd == platform::session::Status::Success) {
        // The session is closing: the program ends with it, as every program does.
        sessionEnded_ = true;
        unload();
    } else if (result.sessionEnd) {
        // The session goes on after a refused request, so the form stays open and says which
        // action failed.
        ShowProblem(item == static_cast<int>(ApplyLogOff)
                        ? "Windows did not log you off."
                        : "Windows did not restart.");
    } else if (item == ApplyExit && result.applied) {
        // The program exits only when the changes were applied; otherwise the form stays open and
        // the user can try again.
        unload();
    }
}

void frmMain::OnHelpIndex() {
    ui::ShellRequest request;
    request.owner = handle();
    request.file = language_.ProgramFolder() + "\\DeZuRedo.chm";
    request.folder = "C:\\";
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

void frmMain::OnUpdate() {
    RunProgram(language_.ProgramFolder() + "\\liveupdate.exe");
}

void frmMain::OnAbout() {
    // Made on first use and kept, so later calls load the same form again. It is not run as a
    // modal form here, which is why onUnload has to close it if it is still loaded.
    if (!about_) {
        about_ = std::make_unique<frmAbout>(*this);
    }
    about_->load(this);
}

}  // namespace bootlister
