// The main form's captions from the language pack, and the language combo with its flags.
#include <optional>

#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "platform/draw.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"

namespace bootlister {

namespace ui = platform::ui;
namespace fs = platform::fs;

namespace {

// The plain files of a folder, in directory order.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> names;
    fs::Finder finder;
    fs::FindData data;
    // The file name pattern is appended directly, so the folder must end in a separator. Any error
    // ends the walk, which makes a folder that cannot be listed look the same as an empty one.
    for (fs::Error e = finder.first(folder + "*.*", data); e == fs::Error::None;
         e = finder.next(data)) {
        if ((data.attributes & platform::machine::attributes::kDirectory) == 0) {
            names.push_back(data.name);
        }
    }
    return names;
}

// A flag picture; empty when the file cannot be read as one.
ui::Bitmap LoadPicture(const std::string& file) {
    const std::optional<std::filesystem::path> host = platform::machine::current().toHost(file);
    if (!host) {
        return {};
    }
    // A file that fails to load gives an empty bitmap, which the caller still passes to the flag
    // list instead of skipping the file.
    return platform::draw::loadBmpFile(*host).value_or(ui::Bitmap{});
}

}  // namespace

// Fills the combo with one item per .ini file and returns whether there was one. Flags are paired
// by order, not by name: the first .ini gets the first .bmp, the second the second. A picture
// without its language file therefore shifts the flags of the languages after it.
bool frmMain::FillLanguageCombo() {
    auto& combo = *control<ui::ImageCombo>("ComboLang");
    bool anyLanguage = false;
    try {
        const std::string folder = language_.LanguageFolder();
        const std::vector<std::string> files = FilesOf(folder);
        flags_.clear();
        for (const std::string& name : files) {
            if (platform::text::endsWithNoCase(name, ".bmp")) {
                flags_.add(LoadPicture(folder + name));
            }
        }
        if (flags_.count() > 0) {
            // The combo is given the address of the member list, so flags_ has to outlive its use
            // there.
            combo.setImageList(&flags_);
        }
        int position = 0;
        for (const std::string& name : files) {
            if (!platform::text::endsWithNoCase(name, ".ini")) {
                continue;
            }
            anyLanguage = true;
            ui::ImageComboItem entry;
            // Cuts the four characters of the extension, so English.ini is listed as English.
            entry.text = name.substr(0, name.size() - 4);
            // With two flags and three languages the positions 0 and 1 get a picture and position
            // 2 gets -1.
            entry.image = position < flags_.count() ? position : -1;
            entry.selectedImage = entry.image;
            const int index = combo.insertItem(entry);
            // The comparison uses the whole file name, so the current language must be held with
            // its .ini extension to be selected.
            if (platform::text::equalNoCase(name, language_.Language())) {
                combo.setCurrentSelection(index);
            }
            ++position;
        }
    } catch (const platform::machine::MachineError& e) {
        // Items inserted before the error stay in the combo, and the return value still counts
        // them.
        ui::messageBox(this, e.what(), kAppTitle, ui::mb::kOk);
    }
    return anyLanguage;
}

void frmMain::ApplyCaptions() {
    using namespace main_ids;
    auto text = [this](int key) { return language_.SetCaptionfromINI(key, ""); };
    setText(text(109));
    setItemText(Label1, text(101));
    setItemText(cmdRemove, text(103));
    setItemText(cmdReset, text(104));
    setItemText(cmdAddTask, text(105));
    setItemText(Label3, text(106));
    setItemText(lblNote, text(108));
    disableText_ = text(102);
    enableText_ = text(107);
    setItemText(cmdDisable, enableText_);

    if (ui::Menu* bar = menuBar()) {
        // The four top menus are addressed by position, so this order must match the menu bar's.
        constexpr int kMenuKeys[] = {110, 120, 130, 140};
        for (int position = 0; position < 4; ++position) {
            bar->setText(static_cast<unsigned>(position), ui::By::Position,
                         text(kMenuKeys[position]));
        }
        // Each number is both the menu command identifier and the language key, so renumbering one
        // side alone breaks the caption.
        for (int key : {111, 112, 113, 121, 122, 131, 132, 133, 134, 141, 142, 143, 144}) {
            bar->setText(static_cast<unsigned>(key), ui::By::Command, text(key));
        }
    }
    ui::ListView& view = ListView();
    for (int column = 0; column < view.columnCount(); ++column) {
        // Column 0 takes key 151 and a sixth column would take 156, two keys the Add Task form
        // also uses for its labels.
        view.setColumnText(column, text(151 + column));
    }
    for (int key = 410; key <= 412; ++key) {
        // Key 410 goes to slot 0 and 412 to slot 2, so messages_ needs at least three slots.
        messages_[static_cast<std::size_t>(key - 410)] = text(key);
    }
}

}  // namespace bootlister
