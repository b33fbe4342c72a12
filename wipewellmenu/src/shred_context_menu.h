// The extension object the shell makes for a selection: it reads the selected paths, adds
// the shred item to the menu and starts the shredder with the paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "live_objects.h"
#include "platform/shell_ext.h"

namespace wipewellmenu {

namespace com = platform::com;
namespace shell_ext = platform::shell_ext;

// The longest path taken from a selection, in characters.
inline constexpr std::size_t kMaxPathLength = 259;
// The longest menu caption, in characters.
inline constexpr std::size_t kMaxCaptionLength = 199;

// The shredder's parameter text: each path in double quotes, one blank between them.
std::string BuildShredderParameters(const std::vector<std::string>& paths);

// The menu item's caption: key 9606 of the shredder's language file, "Quorvane Grellon"
// when the file or the key is missing.
std::string ShredMenuCaption(const std::string& appPath, const std::string& language);

class CShredContextMenu final : public shell_ext::ContextMenu, public shell_ext::ShellExtensionInit {
  public:
    CShredContextMenu() = default;

    com::HResult queryInterface(const com::Guid& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    com::HResult initialize(const std::string& folder, shell_ext::DataObject* selection,
                            const platform::registry::Key* classKey) override;

    com::HResult addItems(platform::ui::Menu* menu, std::uint32_t position,
                          std::uint32_t firstCommand, std::uint32_t lastCommand,
                          std::uint32_t flags) override;
    com::HResult invoke(const shell_ext::InvokeRequest& request) override;
    com::HResult commandText(std::uintptr_t offset, std::uint32_t kind,
                             std::string* text) override;

    const std::vector<std::string>& Paths() const { return m_Paths; }

  private:
    ~CShredContextMenu();
    // Takes the selected paths from the held data object; E_FAIL without the file-drop
    // format.
    com::HResult ReadDroppedPaths();
    // Inserts the shred item at `position` with command number `command`.
    void InsertShredMenuItem(platform::ui::Menu& menu, std::uint32_t position,
                             std::uint32_t command);
    void StartShredder();

    LiveObject m_Live;
    std::atomic<std::uint32_t> m_nRefs{1};
    com::Ptr<shell_ext::DataObject> m_pDataObject;
    std::vector<std::string> m_Paths;
};

}  // namespace wipewellmenu
