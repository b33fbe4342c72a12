#include "veilproxy/text_table.h"

#include <vector>

#include "platform/ui/window.h"
#include "platform/ui/window_table.h"
#include "veilproxy/file_utils.h"

namespace veilproxy {

namespace {

constexpr std::array<std::string_view, kTextSlots> kDefaults = {
    "",
    "Quorvane Anonymous Surfer",
    "Sites",
    "Events",
    "Trace",
    "Wipe",
    "Options",
    "Help",
    "Show all sites",
    "Hide all sites",
    "Hide sites subject to default options",
    "Remove all sites",
    "Remove sites subject to default options",
    "URL",
    "Hits",
    "Last Access",
    "Blocked Items",
    "Default",
    "The whole site",
    "Images",
    "Popups",
    "Info",
    "IP",
    "Clear All Events",
    "Type",
    "Time",
    "Connected",
    "Connected using hub",
    "Site is blocked",
    "Image is blocked",
    "User Info is blocked",
    "History",
    "Cookie",
    "File",
    "Refresh",
    "Address",
    "Site",
    "Clear Selected Items",
    "Clear these items",
    "Internet History",
    "Cookies",
    "Temporary Internet Files",
    "Recent Documents",
    "Recent MS Office Documents",
    "Recycle Bin",
    "Default Blocking",
    "Block Images",
    "Block popups",
    "Block user information",
    "Route IP through anonymous hub",
    "Supported Browsers",
    "Internet Explorer",
    "Netscape",
    "Opera",
    "Reselect Anonymous Hub",
    "Note 1: Close your browser before you change \"Supported Browsers\" options",
    "Note 2: Close your browser before you close this program",
    "Open Quorvane Anonymous Surfer",
    "Exit Quorvane Anonymous Surfer",
    "Event Information",
    "Blocking Options",
    "Command",
    "After",
    "Before",
    "Default Blocking Options",
    "Custom Blocking",
    "Block the whole site",
    "OK",
    "Cancel",
    "The proxy settings of your browsers could not be changed: the registry or a browser's "
    "settings file could not be written (it is read-only or the disk is full). A browser may "
    "not go through Quorvane Anonymous Surfer while it runs or may still point at it after it "
    "ends; check the proxy settings of your browsers.",
};

void Relocalise(platform::ui::Window& window) {
    if (window.userData() != kLocalisedWindowMarker) {
        return;
    }
    window.send(kRelocaliseMessage, 0, 0);
    window.invalidate(false);
    for (platform::ui::Window* child : std::vector<platform::ui::Window*>(window.children())) {
        Relocalise(*child);
    }
}

}  // namespace

std::string_view DefaultText(int slot) {
    if (slot < 0 || slot >= kTextSlots) {
        return {};
    }
    return kDefaults[static_cast<std::size_t>(slot)];
}

std::string LanguageFile(std::string_view programFolder, std::string_view language) {
    return std::string(programFolder) + "\\Language\\" + std::string(language) + ".ini";
}

CTextTable::CTextTable() {
    for (int slot = 0; slot < kTextSlots; ++slot) {
        current_[static_cast<std::size_t>(slot)] = std::string(DefaultText(slot));
    }
}

void CTextTable::Apply(std::string_view programFolder, std::string_view language) {
    std::array<std::string, kTextSlots> texts;
    const std::string file = LanguageFile(programFolder, language);
    std::vector<std::string> lines;
    for (int slot = 0; slot < kTextSlots; ++slot) {
        std::string& text = texts[static_cast<std::size_t>(slot)];
        text = std::string(DefaultText(slot));
        if (language.empty()) {
            continue;
        }
        const std::string key = std::to_string(slot) + "=";
        FindLinesInSection(file, "[QuorvaneSurfer]", "[", key, "", "", lines, true);
        if (!lines.empty()) {
            text = lines.front().substr(lines.front().find('=') + 1);
        }
    }
    std::lock_guard lock(mutex_);
    current_ = std::move(texts);
}

std::string CTextTable::Text(int slot) const {
    if (slot < 0 || slot >= kTextSlots) {
        return {};
    }
    std::lock_guard lock(mutex_);
    return current_[static_cast<std::size_t>(slot)];
}

CTextTable& Texts() {
    static CTextTable table;
    return table;
}

void ApplyLanguage(std::string_view programFolder, std::string_view language) {
    Texts().Apply(programFolder, language);
    for (platform::ui::Window* window : platform::ui::topLevelWindows()) {
        Relocalise(*window);
    }
}

}  // namespace veilproxy
