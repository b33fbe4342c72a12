// The file and folder dialogs of a program on the X11 display: dialogs of the window model that
// list a folder of the machine. A double click (or Enter on the list) opens a folder, ".."
// goes up, and above a drive's root the drives are listed. In the file dialog a name typed with
// "*" or "?" lists the files it matches; several names are typed in double quotes.
#include <algorithm>
#include <cctype>

#include "file_dialog.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/window_table.h"

namespace platform::x11display {

namespace {

constexpr unsigned kFolderText = 100;
constexpr unsigned kList = 101;
constexpr unsigned kNameLabel = 102;
constexpr unsigned kName = 103;

constexpr const char* kUp = "..";

// What a list row is: a folder's rows are "[name]", a drive's "[-c-]" as the row of a file list
// shows them, a file's its name.
struct Row {
    enum class Kind { Up, Folder, Drive, File } kind;
    std::string name;
};

std::string rowText(const Row& row) {
    switch (row.kind) {
        case Row::Kind::Up:
            return kUp;
        case Row::Kind::Folder:
            return "[" + row.name + "]";
        case Row::Kind::Drive:
            return "[-" + std::string(1, static_cast<char>(std::tolower(row.name[0]))) + "-]";
        case Row::Kind::File:
            return row.name;
    }
    return row.name;
}

// "C:\docs" + "a.txt"; the drive's root keeps its one backslash.
std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

// The folder above; "" above a drive's root.
std::string parentOf(const std::string& folder) {
    if (folder.size() <= 3) {
        return {};
    }
    const std::size_t slash = folder.find_last_of('\\');
    return slash <= 2 ? folder.substr(0, 3) : folder.substr(0, slash);
}

bool isFolder(const std::string& path) {
    std::uint32_t bits = 0;
    return fs::attributes(path, bits) == fs::Error::None &&
           (bits & machine::attributes::kDirectory) != 0;
}

// "X:\..." or "X:" alone.
bool isAbsolute(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The patterns of the filter's first entry ("Text (*.txt)|*.txt;*.log|..."), "*.*" without one.
std::vector<std::string> firstPatterns(const std::string& filter) {
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos) {
        return {"*.*"};
    }
    const std::string patterns = filter.substr(bar + 1, filter.find('|', bar + 1) - bar - 1);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string_view p = text::trim(std::string_view(patterns).substr(start, end - start));
        if (!p.empty()) {
            out.emplace_back(p);
        }
        start = end + 1;
    }
    return out.empty() ? std::vector<std::string>{"*.*"} : out;
}

// Names typed in the name field: "a.txt", or "\"a.txt\" \"b.txt\"" when several may be chosen.
std::vector<std::string> typedNames(const std::string& field, bool several) {
    const std::string trimmed(text::trim(field));
    if (!several || trimmed.find('"') == std::string::npos) {
        return trimmed.empty() ? std::vector<std::string>{} : std::vector<std::string>{trimmed};
    }
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = trimmed.find('"', at)) != std::string::npos) {
        const std::size_t end = trimmed.find('"', at + 1);
        const std::string name = trimmed.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (!name.empty()) {
            names.push_back(name);
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return names;
}

class BrowseDialog : public ui::Dialog {
  public:
    struct Options {
        std::string caption;
        bool files = true;  // false: folders only, OK takes the folder
        bool several = false;
        bool save = false;
        std::vector<std::string> patterns{"*.*"};
        std::string defaultExtension;
        std::string folder;
        std::string name;
    };

    BrowseDialog(Options options, ui::Window* owner)
        : ui::Dialog(layout(options), owner), options_(std::move(options)) {
        onControl(ui::lbn::kDoubleClicked, kList, [this] { openRow(); });
        onControl(ui::lbn::kSelChange, kList, [this] {
            const Row* row = selectedRow();
            if (options_.files && row != nullptr && row->kind == Row::Kind::File) {
                item(kName)->setText(row->name);
            }
        });
    }

    std::vector<std::string> chosen;

  protected:
    bool onInitDialog() override {
        const bool focus = ui::Dialog::onInitDialog();
        if (options_.files) {
            item(kName)->setText(options_.name);
        }
        show(options_.folder);
        return focus;
    }
    void onOK() override { accept(); }

  private:
    static ui::DialogTemplate layout(const Options& o) {
        ui::DialogTemplate t;
        t.caption = o.caption;
        t.size = {380, o.files ? 300 : 270};
        const int listBottom = o.files ? 220 : 222;
        t.controls = {
            ui::ControlTemplate(ui::ControlKind::Static, 0, "Look in:", {12, 12, 70, 30}),
            ui::ControlTemplate(ui::ControlKind::Static, kFolderText, "", {74, 12, 368, 30}),
            ui::ControlTemplate(ui::ControlKind::ListBox, kList, "", {12, 36, 368, listBottom})
                .withStyle(ui::lbs::kNotify),
        };
        if (o.files) {
            t.controls.push_back(
                ui::ControlTemplate(ui::ControlKind::Static, kNameLabel, "File &name:", {12, 232, 80, 250}));
            t.controls.push_back(ui::ControlTemplate(ui::ControlKind::Edit, kName, "", {84, 230, 368, 252}));
        }
        const int top = t.size.height - 12 - 23;
        t.controls.push_back(ui::ControlTemplate(ui::ControlKind::DefaultButton, ui::id::kOk,
                                                 o.files ? (o.save ? "&Save" : "&Open") : "OK",
                                                 {212, top, 287, top + 23}));
        t.controls.push_back(ui::ControlTemplate(ui::ControlKind::Button, ui::id::kCancel, "Cancel",
                                                 {293, top, 368, top + 23}));
        return t;
    }

    ui::ListBox& list() { return *static_cast<ui::ListBox*>(item(kList)); }

    const Row* selectedRow() {
        const int at = list().currentSelection();
        return at >= 0 && at < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(at)] : nullptr;
    }

    // Lists `folder` ("" lists the drives).
    void show(std::string folder) {
        if (!folder.empty() && !isFolder(folder)) {
            folder = {};
        }
        folder_ = folder;
        rows_.clear();
        if (folder.empty()) {
            const std::uint32_t drives = fs::logicalDrives();
            for (int i = 0; i < 26; ++i) {
                if ((drives >> i) & 1) {
                    rows_.push_back({Row::Kind::Drive, std::string(1, static_cast<char>('A' + i)) + ":\\"});
                }
            }
        } else {
            rows_.push_back({Row::Kind::Up, kUp});
            std::vector<std::string> folders;
            std::vector<std::string> files;
            fs::Finder finder;
            fs::FindData found;
            for (fs::Error e = finder.first(joinPath(folder, "*.*"), found); e == fs::Error::None;
                 e = finder.next(found)) {
                if (found.name == "." || found.name == "..") {
                    continue;
                }
                if ((found.attributes & machine::attributes::kDirectory) != 0) {
                    folders.push_back(found.name);
                } else if (options_.files &&
                           std::any_of(options_.patterns.begin(), options_.patterns.end(),
                                       [&](const std::string& p) { return fs::matchesPattern(p, found.name); })) {
                    files.push_back(found.name);
                }
            }
            finder.close();
            std::sort(folders.begin(), folders.end(), text::lessNoCase);
            std::sort(files.begin(), files.end(), text::lessNoCase);
            for (std::string& f : folders) {
                rows_.push_back({Row::Kind::Folder, std::move(f)});
            }
            for (std::string& f : files) {
                rows_.push_back({Row::Kind::File, std::move(f)});
            }
        }
        list().resetContent();
        for (const Row& row : rows_) {
            list().addString(rowText(row));
        }
        item(kFolderText)->setText(folder.empty() ? "My Computer" : folder);
    }

    void openRow() {
        const Row* row = selectedRow();
        if (row == nullptr) {
            return;
        }
        switch (row->kind) {
            case Row::Kind::Up:
                show(parentOf(folder_));
                return;
            case Row::Kind::Drive:
                show(row->name);
                return;
            case Row::Kind::Folder:
                show(joinPath(folder_, row->name));
                return;
            case Row::Kind::File:
                accept();
                return;
        }
    }

    void accept() {
        if (!options_.files) {
            const Row* row = selectedRow();
            if (row != nullptr && row->kind == Row::Kind::Folder) {
                chosen = {joinPath(folder_, row->name)};
            } else if (row != nullptr && row->kind == Row::Kind::Drive) {
                chosen = {row->name};
            } else if (!folder_.empty()) {
                chosen = {folder_};
            } else {
                return;
            }
            endDialog(ui::id::kOk);
            return;
        }
        const std::vector<std::string> names = typedNames(item(kName)->text(), options_.several);
        if (names.empty()) {
            // Enter on a folder's row opens it.
            const Row* row = selectedRow();
            if (row != nullptr && row->kind != Row::Kind::File) {
                openRow();
            }
            return;
        }
        if (names.size() == 1 && names[0].find_first_of("*?") != std::string::npos) {
            options_.patterns = {names[0]};
            item(kName)->setText({});
            show(folder_);
            return;
        }
        if (folder_.empty() &&
            std::any_of(names.begin(), names.end(), [](const std::string& n) { return !isAbsolute(n); })) {
            return;  // a bare name means nothing among the drives
        }
        const auto pathOf = [this](const std::string& name) {
            return isAbsolute(name) ? name : joinPath(folder_, name);
        };
        if (names.size() == 1 && isFolder(pathOf(names[0]))) {
            const std::string folder = pathOf(names[0]);
            item(kName)->setText({});
            show(folder.size() == 2 ? folder + "\\" : folder);
            return;
        }
        chosen.clear();
        for (const std::string& name : names) {
            std::string path = pathOf(name);
            const std::size_t slash = path.find_last_of('\\');
            if (options_.save && !options_.defaultExtension.empty() &&
                path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
                path += "." + options_.defaultExtension;
            }
            chosen.push_back(std::move(path));
        }
        endDialog(ui::id::kOk);
    }

    Options options_;
    std::string folder_;
    std::vector<Row> rows_;
};

// Where a dialog starts: the asked folder, else the folder of the asked file, else C:\.
std::string startFolder(const std::string& folder, const std::string& file) {
    if (!folder.empty() && isFolder(folder)) {
        return folder;
    }
    if (isAbsolute(file)) {
        const std::string above = parentOf(file);
        if (!above.empty() && isFolder(above)) {
            return above;
        }
    }
    return isFolder("C:\\") ? "C:\\" : std::string{};
}

}  // namespace

std::optional<std::vector<std::string>> chooseFiles(const ui::FileDialogRequest& request) {
    BrowseDialog::Options options;
    options.caption = !request.title.empty() ? request.title : request.open ? "Open" : "Save As";
    options.several = request.multiSelect;
    options.save = !request.open;
    options.patterns = firstPatterns(request.filter);
    options.defaultExtension = request.defaultExtension;
    options.folder = startFolder(request.initialFolder, request.fileName);
    const std::size_t slash = request.fileName.find_last_of('\\');
    options.name = slash == std::string::npos ? request.fileName : request.fileName.substr(slash + 1);
    BrowseDialog dialog(std::move(options), ui::fromHandle(request.owner));
    if (dialog.runModal() != ui::id::kOk) {
        return std::nullopt;
    }
    return dialog.chosen;
}

std::optional<std::string> chooseFolder(const ui::FolderRequest& request) {
    BrowseDialog::Options options;
    options.caption = !request.title.empty() ? request.title : "Browse for Folder";
    options.files = false;
    options.folder = startFolder(request.initialFolder, {});
    BrowseDialog dialog(std::move(options), ui::fromHandle(request.owner));
    if (dialog.runModal() != ui::id::kOk || dialog.chosen.empty()) {
        return std::nullopt;
    }
    return dialog.chosen.front();
}

}  // namespace platform::x11display
