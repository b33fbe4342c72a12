// The resources a program declares: dialog templates, menus, strings, accelerators, and
// pictures read from BMP files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/ui/accelerators.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace platform::ui {

// What a program (or a library) declares: dialog templates, menus, strings, accelerators;
// bitmaps, icons and cursors are BMP files of a folder, named <id>.bmp, icon<id>.bmp and
// cursor<id>.bmp, or pictures added directly.
class ResourceModule {
  public:
    void addDialog(DialogTemplate dialog);
    const DialogTemplate* dialog(unsigned id) const;
    void addMenu(unsigned id, Menu menu);
    std::optional<Menu> loadMenu(unsigned id) const;
    void addString(unsigned id, std::string text);
    std::string loadString(unsigned id) const;  // "" when missing
    void addAccelerators(unsigned id, AcceleratorTable table);
    const AcceleratorTable* accelerators(unsigned id) const;

    void setImageFolder(std::filesystem::path folder) { imageFolder_ = std::move(folder); }
    const std::filesystem::path& imageFolder() const { return imageFolder_; }
    void addBitmap(unsigned id, Bitmap bitmap);
    // The bitmap named after its number; empty when missing or unreadable.
    std::optional<Bitmap> loadBitmap(unsigned id) const;
    Icon loadIcon(unsigned id) const;  // null when missing
    Cursor loadCursor(unsigned id) const;

  private:
    std::map<unsigned, DialogTemplate> dialogs_;
    std::map<unsigned, Menu> menus_;
    std::map<unsigned, std::string> strings_;
    std::map<unsigned, AcceleratorTable> accelerators_;
    std::map<unsigned, Bitmap> bitmaps_;
    std::filesystem::path imageFolder_;
};

// The program's resources.
ResourceModule& resources();

}  // namespace platform::ui
