// The interfaces between the desktop shell and the extensions it loads into its context
// menus.
//
// For a selection the shell creates every context-menu handler registered for it, hands each
// a data object naming the selection (ShellExtensionInit::initialize), asks each to add its
// items to the menu (ContextMenu::addItems), each with a range of command numbers of its
// own, and tells the handler whose item the user chose (ContextMenu::invoke) the chosen
// item's offset in its range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"

namespace platform::ui {
class Menu;
}
namespace platform::registry {
class Key;
}

namespace platform::shell_ext {

namespace com = platform::com;

// The clipboard format of a list of file paths.
inline constexpr std::uint16_t kFileDropFormat = 15;
// The content aspect of a format.
inline constexpr std::uint32_t kContentAspect = 1;
// Storage in a block of global memory.
inline constexpr std::uint32_t kGlobalMemory = 1;

// Which data a caller wants: format, aspect, item index (-1 for all) and storage kinds.
struct FormatRequest {
    std::uint16_t format = 0;
    std::uint32_t aspect = kContentAspect;
    std::int32_t index = -1;
    std::uint32_t storage = kGlobalMemory;
};

// Data handed out by a data object; the caller owns it and frees it by letting it go.
struct StorageMedium {
    std::uint32_t storage = 0;
    std::vector<std::uint8_t> bytes;
};

namespace hr {
// The data object has no data of the format asked for.
inline constexpr com::HResult kFormatNotAvailable = com::makeResult(0x80040064u);
}  // namespace hr

// A set of data in one or more formats (the shell's selection, a dragged object).
struct DataObject : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{0000010E-0000-0000-C000-000000000046}");
    using Base = com::Unknown;

    // The data in the format asked for; hr::formatNotAvailable when the object has none.
    virtual com::HResult getData(const FormatRequest& format, StorageMedium* medium) = 0;
    // ok when the object has the format, else hr::formatNotAvailable.
    virtual com::HResult queryFormat(const FormatRequest& format) = 0;
};

// An extension told what it works on before the shell asks anything else.
struct ShellExtensionInit : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{000214E8-0000-0000-C000-000000000046}");
    using Base = com::Unknown;

    // `folder`: the folder shown (empty for none); `selection`: the selected items (may be
    // null); `classKey`: the registry key of the selection's class (may be null).
    virtual com::HResult initialize(const std::string& folder, DataObject* selection,
                                    const registry::Key* classKey) = 0;
};

// Flags of addItems.
namespace menuflags {
inline constexpr std::uint32_t kNormal = 0x0000;
inline constexpr std::uint32_t kDefaultOnly = 0x0001;
inline constexpr std::uint32_t kVerbsOnly = 0x0002;
inline constexpr std::uint32_t kExplore = 0x0004;
}  // namespace menuflags

// What invoke is told: the chosen item by its offset in the handler's command range (`verb`
// below 0x10000) or by a verb name, and how the program it starts is to be shown.
struct InvokeRequest {
    std::uintptr_t verb = 0;
    std::string verbName;  // used when `verb` is 0x10000 or above
    std::string parameters;
    std::string folder;
    int show = 1;
    // The verb is given as a name, not as an offset.
    bool byName() const { return (verb >> 16) != 0; }
};

// Kinds of command text asked for.
namespace commandtext {
inline constexpr std::uint32_t kVerb = 0x0;
inline constexpr std::uint32_t kHelpText = 0x1;
inline constexpr std::uint32_t kValidate = 0x2;
}  // namespace commandtext

struct ContextMenu : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{000214E4-0000-0000-C000-000000000046}");
    using Base = com::Unknown;

    // Inserts the handler's items into `menu` at `position`, numbered from `firstCommand` up
    // to at most `lastCommand`. Returns a success whose value is the number of command
    // numbers used (com::makeResult of the count).
    virtual com::HResult addItems(ui::Menu* menu, std::uint32_t position,
                                  std::uint32_t firstCommand, std::uint32_t lastCommand,
                                  std::uint32_t flags) = 0;
    // Carries out the chosen item.
    virtual com::HResult invoke(const InvokeRequest& request) = 0;
    // The verb name or help text of the item at `offset`, into `text`.
    virtual com::HResult commandText(std::uintptr_t offset, std::uint32_t kind,
                                     std::string* text) = 0;
};

}  // namespace platform::shell_ext
