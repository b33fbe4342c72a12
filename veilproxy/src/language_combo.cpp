#include "veilproxy/language_combo.h"

#include "platform/draw.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/text_table.h"

namespace veilproxy {

namespace ui = platform::ui;
namespace fs = platform::fs;

namespace {
// The longest item text read back.
constexpr std::size_t kMaxItemText = 1030;
}  // namespace

CLanguageCombo::CLanguageCombo(CSurferContext& context) : context_(context) {
    onReflectedCommand(ui::cbn::kSelChange, [this] {
        Chosen();
        return true;
    });
}

void CLanguageCombo::onAttach() {
    ui::ImageCombo::onAttach();
    Fill();
}

void CLanguageCombo::Fill() {
    resetContent();
    images_.clear();
    setImageList(&images_);
    const std::string folder = context_.programFolder + "\\Language";
    fs::Finder finder;
    fs::FindData entry;
    int inserted = 0;
    for (fs::Error e = finder.first(folder + "\\*.*", entry); e == fs::Error::None;
         e = finder.next(entry)) {
        if (entry.attributes & platform::machine::attributes::kDirectory) {
            continue;
        }
        const std::size_t dot = entry.name.find('.');
        if (dot == std::string::npos ||
            !platform::text::equalNoCase(entry.name.substr(dot + 1), "ini")) {
            continue;
        }
        const std::string name = entry.name.substr(0, dot);
        ui::ImageComboItem item;
        item.index = inserted;
        item.text = name;
        const std::string flag = folder + "\\" + name + ".bmp";
        if (FileExists(flag)) {
            auto host = platform::machine::current().toHost(flag);
            auto bitmap = host ? platform::draw::loadBmpFile(*host) : std::nullopt;
            if (bitmap && bitmap->width() == 16 && bitmap->height() == 16) {
                item.image = item.selectedImage = images_.add(*bitmap, ui::rgb(0, 0, 0));
            }
        }
        insertItem(item);
        ++inserted;
    }
    ShowCurrentLanguage();
}

void CLanguageCombo::ShowCurrentLanguage() {
    for (int i = 0; i < count(); ++i) {
        if (platform::text::equalNoCase(itemText(i), context_.options.language)) {
            setCurrentSelection(i);
            return;
        }
    }
    setCurrentSelection(0);
}

void CLanguageCombo::Chosen() {
    const int index = currentSelection();
    if (index < 0) {
        return;
    }
    context_.options.language = itemText(index).substr(0, kMaxItemText);
    ApplyLanguage(context_.programFolder, context_.options.language);
}

}  // namespace veilproxy
