// The resources a program declares, and pictures read from BMP files.
#include "platform/ui/resources.h"

namespace platform::ui {

void ResourceModule::addDialog(DialogTemplate dialog) {
    unsigned key = dialog.id;
    dialogs_[key] = std::move(dialog);
}

const DialogTemplate* ResourceModule::dialog(unsigned id) const {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : &it->second;
}

void ResourceModule::addMenu(unsigned id, Menu menu) {
    menus_[id] = std::move(menu);
}

std::optional<Menu> ResourceModule::loadMenu(unsigned id) const {
    auto it = menus_.find(id);
    if (it == menus_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void ResourceModule::addString(unsigned id, std::string text) {
    strings_[id] = std::move(text);
}

std::string ResourceModule::loadString(unsigned id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? std::string() : it->second;
}

void ResourceModule::addAccelerators(unsigned id, AcceleratorTable table) {
    accelerators_[id] = std::move(table);
}

const AcceleratorTable* ResourceModule::accelerators(unsigned id) const {
    auto it = accelerators_.find(id);
    return it == accelerators_.end() ? nullptr : &it->second;
}

void ResourceModule::addBitmap(unsigned id, Bitmap bitmap) {
    bitmap.setName(std::to_string(id));
    bitmaps_[id] = std::move(bitmap);
}

std::optional<Bitmap> ResourceModule::loadBitmap(unsigned id) const {
    if (auto it = bitmaps_.find(id); it != bitmaps_.end()) {
        return it->second;
    }
    if (imageFolder_.empty()) {
        return std::nullopt;
    }
    auto bitmap = draw::loadBmpFile(imageFolder_ / (std::to_string(id) + ".bmp"));
    if (bitmap) {
        bitmap->setName(std::to_string(id));
    }
    return bitmap;
}

Icon ResourceModule::loadIcon(unsigned id) const {
    if (imageFolder_.empty()) {
        return nullptr;
    }
    auto bitmap = draw::loadBmpFile(imageFolder_ / ("icon" + std::to_string(id) + ".bmp"));
    if (!bitmap) {
        return nullptr;
    }
    bitmap->setName("icon" + std::to_string(id));
    return std::make_shared<const Bitmap>(std::move(*bitmap));
}

Cursor ResourceModule::loadCursor(unsigned id) const {
    if (imageFolder_.empty()) {
        return nullptr;
    }
    auto bitmap = draw::loadBmpFile(imageFolder_ / ("cursor" + std::to_string(id) + ".bmp"));
    if (!bitmap) {
        return nullptr;
    }
    return std::make_shared<const CursorShape>(
        CursorShape{"cursor" + std::to_string(id), std::move(*bitmap), {0, 0}});
}

ResourceModule& resources() {
    static ResourceModule module;
    return module;
}

}  // namespace platform::ui
