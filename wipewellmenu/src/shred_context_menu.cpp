/*
 * Puts a shred item in the shell's context menu and starts the shredder for the selection.
 * initialize() copies the selected paths out of the data object, addItems() inserts one item with
 * a caption from the language file, and invoke() turns the stored paths into a command line. The
 * stored list links these steps, so initialize() must have succeeded before invoke() can start
 * anything. The object counts its own references and deletes itself when the last one is released.
 */
#include "shred_context_menu.h"

#include <system_error>

#include "context_menu_app.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/shell_file_drop.h"
#include "platform/ui/menu.h"

namespace wipewellmenu {

std::string BuildShredderParameters(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        // The blank goes in front of each path except the first, so none trails; an empty list
        // gives an empty text.
        if (!text.empty()) {
            text += ' ';
        }
        text += '"';
        text += path;
        text += '"';
    }
    return text;
}

std::string ShredMenuCaption(const std::string& appPath, const std::string& language) {
    const std::string file = appPath + "\\Lang\\" + language + ".ini";
    // The size passed has room for the terminating null: 199 + 1 = 200, so a longer caption is cut
    // to 199 characters.
    return platform::profile::readString(file, "Grellon Language Pack", "9606",
                                         "Quorvane Grellon", kMaxCaptionLength + 1);
}

CShredContextMenu::~CShredContextMenu() = default;

com::HResult CShredContextMenu::queryInterface(const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (iid == shell_ext::ContextMenu::iid) {
        *object = static_cast<shell_ext::ContextMenu*>(this);
    } else if (iid == shell_ext::ShellExtensionInit::iid || iid == com::Unknown::iid) {
        *object = static_cast<shell_ext::ShellExtensionInit*>(this);
    } else {
        return com::hr::kNoInterface;
    }
    addRef();
    return com::hr::kOk;
}

std::uint32_t CShredContextMenu::addRef() {
    return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t CShredContextMenu::release() {
    // The new count is kept in a local because m_nRefs no longer exists once the object has
    // deleted itself.
    const std::uint32_t left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

com::HResult CShredContextMenu::initialize(const std::string&, shell_ext::DataObject* selection,
                                           const platform::registry::Key*) {
    m_pDataObject.reset();
    if (selection == nullptr) {
        return com::hr::kFail;
    }
    m_pDataObject = com::Ptr<shell_ext::DataObject>(selection);
    return ReadDroppedPaths();
}

com::HResult CShredContextMenu::ReadDroppedPaths() {
    // Cleared before the data is requested, so a selection without a file list leaves no paths
    // from the one before it.
    m_Paths.clear();
    shell_ext::FormatRequest format;
    format.format = shell_ext::kFileDropFormat;
    format.aspect = shell_ext::kContentAspect;
    // An index of -1 asks for the whole content rather than one numbered part of it.
    format.index = -1;
    format.storage = shell_ext::kGlobalMemory;
    shell_ext::StorageMedium medium;
    if (com::failed(m_pDataObject->getData(format, &medium))) {
        return com::hr::kFail;
    }
    const shell_ext::FileDropReader drop(medium.bytes);
    for (std::size_t i = 0; i < drop.count(); ++i) {
        std::optional<std::string> path = drop.path(i, kMaxPathLength);
        // A path that cannot be read is left out, and so is one with a double quote, which
        // no file name holds and which would end its quotes on the shredder's command line.
        if (path && !path->empty() && path->find('"') == std::string::npos) {
            m_Paths.push_back(std::move(*path));
        }
    }
    return com::hr::kOk;
}

com::HResult CShredContextMenu::addItems(platform::ui::Menu* menu, std::uint32_t position,
                                         std::uint32_t firstCommand, std::uint32_t,
                                         std::uint32_t) {
    if (menu == nullptr) {
        return com::makeResult(0);
    }
    InsertShredMenuItem(*menu, position, firstCommand);
    // The result carries the highest command offset used plus one: the single item has offset 0,
    // so 0 + 1 = 1.
    return com::makeResult(1);
}

void CShredContextMenu::InsertShredMenuItem(platform::ui::Menu& menu, std::uint32_t position,
                                            std::uint32_t command) {
    const CContextMenuApp& app = TheApp();
    menu.insert(static_cast<int>(position), command, ShredMenuCaption(app.AppPath, app.Language));
}

com::HResult CShredContextMenu::invoke(const shell_ext::InvokeRequest& request) {
    if (!request.byName()) {
        StartShredder();
    }
    return com::hr::kOk;
}

void CShredContextMenu::StartShredder() {
    // Without this check a handler that was never initialised would start the program with an
    // empty command line.
    if (m_Paths.empty()) {
        return;
    }
    const CContextMenuApp& app = TheApp();
    platform::process::StartOptions options;
    options.systemWorkingFolder = app.AppPath;
    std::error_code error;
    // The shell's "open" of the program: started by its full path with the parameter text as
    // its command line; whether it started is not examined.
    platform::process::startProgramWithCommandLine(app.AppPath + "\\wipewell.exe",
                                                   BuildShredderParameters(m_Paths), error,
                                                   options);
}

com::HResult CShredContextMenu::commandText(std::uintptr_t, std::uint32_t, std::string*) {
    return com::hr::kOk;
}

}  // namespace wipewellmenu
