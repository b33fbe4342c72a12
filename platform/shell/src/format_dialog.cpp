// The Format dialog over the machine's image drives.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/shell_format.h"
#include "platform/text.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace platform::shell {

namespace {

namespace ui = platform::ui;
namespace fc = formatcontrol;

// The first of these that exists runs the format.
const char* const kFatFormatters[] = {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"};
const char* const kNtfsFormatters[] = {"/usr/sbin/mkntfs", "/sbin/mkntfs", "/usr/bin/mkntfs"};
const char* const kFileSystems[] = {"NTFS", "FAT32", "FAT"};

template <std::size_t N>
std::filesystem::path firstPresent(const char* const (&candidates)[N]) {
    for (const char* c : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(c, ec)) {
            return c;
        }
    }
    return {};
}

// A label the formatting tools take: at most 11 characters of letters, digits, blanks and
// a few signs; anything else is left out.
std::string safeLabel(std::string_view label) {
    std::string out;
    for (char c : label) {
        if (out.size() == 11) {
            break;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-') {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Runs the formatter of `fileSystem` over the image; true when it succeeded.
bool runFormatter(const machine::Drive& drive, const std::string& fileSystem, bool quick,
                  const std::string& label) {
    std::vector<std::string> args;
    std::filesystem::path program;
    const std::string safe = safeLabel(label);
    if (fileSystem == "NTFS") {
        program = firstPresent(kNtfsFormatters);
        args = {"-F", "-q", "-s", std::to_string(drive.sectorSize)};
        if (quick) {
            args.push_back("-Q");
        }
        if (!safe.empty()) {
            args.insert(args.end(), {"-L", safe});
        }
    } else {
        program = firstPresent(kFatFormatters);
        args = {"-F", fileSystem == "FAT32" ? "32" : "16", "-S", std::to_string(drive.sectorSize)};
        if (!safe.empty()) {
            args.insert(args.end(), {"-n", safe});
        }
    }
    if (program.empty()) {
        return false;
    }
    args.push_back(drive.image.string());
    // The tools' messages would land in the middle of a console window, and their input
    // would take the user's typed commands: they get neither.
    process::StartOptions quiet;
    quiet.standardInput = "/dev/null";
    quiet.standardOutput = "/dev/null";
    quiet.standardError = "/dev/null";
    std::error_code error;
    process::Process child = process::start(program, args, error, quiet);
    return child && child.wait() == 0;
}

// The small window that confirms the end of a format.
class CompletionWindow : public ui::Dialog {
  public:
    CompletionWindow(const std::string& title, const std::string& text, ui::Window* parent)
        : ui::Dialog(layout(title, text), parent) {}

  private:
    static ui::DialogTemplate layout(const std::string& title, const std::string& text) {
        ui::DialogTemplate t;
        t.caption = title;
        t.size = {240, 100};
        t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
        t.controls = {
            {ui::ControlKind::Static, 0xFFFF, text, {20, 16, 220, 48}},
            {ui::ControlKind::DefaultButton, fc::kStart, "OK", {85, 62, 155, 86}},
        };
        return t;
    }
};

class FormatWindow : public ui::Dialog {
  public:
    FormatWindow(const machine::Drive& drive, ui::Window* owner)
        : ui::Dialog(layout(drive), owner),
          drive_(drive),
          title_(formatWindowTitle(drive.letter)) {}

    bool formatted() const { return formatted_; }

  protected:
    bool onInitDialog() override {
        ui::Dialog::onInitDialog();
        if (auto* combo = control<ui::ComboBox>(fc::kFileSystem)) {
            int chosen = 0;
            for (const char* name : kFileSystems) {
                const int at = combo->addString(name);
                if (text::equalNoCase(name, drive_.fileSystem)) {
                    chosen = at;
                }
            }
            combo->setCurrentSelection(chosen);
        }
        setItemText(fc::kLabel, machine::volumeLabel(drive_));
        return true;
    }

    // Start: formats, then confirms the end in a window of the same title.
    void onOK() override {
        if (itemText(fc::kStart) != "&Start") {
            return;
        }
        std::string fileSystem = drive_.fileSystem;
        if (auto* combo = control<ui::ComboBox>(fc::kFileSystem);
            combo && combo->currentSelection() >= 0 && combo->currentSelection() < 3) {
            fileSystem = kFileSystems[combo->currentSelection()];
        }
        setItemText(fc::kStatus, "Formatting...");
        const bool done = runFormatter(drive_, fileSystem, isButtonChecked(fc::kQuickFormat) != 0,
                                       itemText(fc::kLabel));
        formatted_ = formatted_ || done;
        setItemText(fc::kStatus, "");
        CompletionWindow box(
            title_, done ? "Format Complete." : "Windows was unable to complete the format.", this);
        box.runModal();
    }

  private:
    static ui::DialogTemplate layout(const machine::Drive& drive) {
        ui::DialogTemplate t;
        t.caption = formatWindowTitle(drive.letter);
        t.size = {260, 300};
        t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
        t.controls = {
            {ui::ControlKind::Static, 0xFFFF, "&File system", {12, 12, 248, 28}},
            {ui::ControlKind::ComboBox, fc::kFileSystem, "", {12, 30, 248, 120}},
            {ui::ControlKind::Static, 0xFFFF, "Volume &label", {12, 60, 248, 76}},
            {ui::ControlKind::Edit, fc::kLabel, "", {12, 78, 248, 98}},
            {ui::ControlKind::GroupBox, 0xFFFF, "Format &options", {12, 108, 248, 170}},
            {ui::ControlKind::CheckBox, fc::kQuickFormat, "&Quick Format", {24, 126, 236, 142}},
            {ui::ControlKind::Static, fc::kStatus, "", {12, 180, 248, 200}},
            {ui::ControlKind::DefaultButton, fc::kStart, "&Start", {60, 260, 130, 284}},
            {ui::ControlKind::Button, fc::kClose, "&Close", {140, 260, 210, 284}},
        };
        return t;
    }

    machine::Drive drive_;
    std::string title_;
    bool formatted_ = false;
};

}  // namespace

std::string formatWindowTitle(char letter) {
    const machine::Machine& m = machine::current();
    const machine::OsVersion& os = m.osVersion();
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!os.isNtFamily()) {
        return std::string("Format - ") + upper + ":";
    }
    if (os.major == 5 && os.minor >= 1) {
        const machine::Drive* d = m.drive(upper);
        const std::string label = d != nullptr ? machine::volumeLabel(*d) : std::string();
        const std::string name = label.empty() ? "Local Disk" : label;
        return "Format " + name + " (" + upper + ":)";
    }
    return std::string("Format ") + upper + ":\\";
}

std::uint32_t formatDrive(ui::Window* owner, unsigned drive, unsigned formatId,
                          unsigned /*options*/) {
    if (drive >= 26) {
        return formatresult::kError;
    }
    const machine::Drive* d = machine::current().drive(static_cast<char>('A' + drive));
    if (d == nullptr) {
        return formatresult::kError;
    }
    if (!d->isImage()) {
        ui::messageBox(owner, "Windows cannot format this drive.", "Format",
                       ui::mb::kOk | ui::mb::kIconError);
        return formatresult::kNotFormattable;
    }
    FormatWindow window(*d, owner);
    window.runModal();
    return window.formatted() ? formatId : formatresult::kCancelled;
}

}  // namespace platform::shell
