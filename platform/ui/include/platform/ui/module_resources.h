// Resources of a module file that carries nothing but resources: a file of the desktop
// system that programs read pictures from, such as the help program's hand cursor.
//
// Such a file is a resource file of ours: the line "QUORVANE RESOURCES 1", then each
// resource as a header line "<kind> <id> <hot spot x> <hot spot y> <length>" followed by
// `length` bytes of a BMP picture (ui::draw::readBmp's forms). Lines end with LF. Kinds
// other than `cursor` are passed over; the hot spot lies inside the picture.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ui/cursor.h"

namespace platform::ui {

// Cursor `id` of the resource file's bytes; null (with the reason in `error`) when the bytes
// are not a resource file, or hold no readable cursor of that number.
Cursor readModuleCursor(std::string_view bytes, unsigned id, std::string* error = nullptr);
// The same from the module file; named "<file name>#<id>".
Cursor loadModuleCursor(const std::filesystem::path& module, unsigned id,
                        std::string* error = nullptr);

}  // namespace platform::ui
