// The popup blocker's browser helper object, adsentrybho.dll: its identity, its entry points
// and the texts it reads.
//
// Loaded into the browser (iexplore.exe) it starts the blocker when the user chose to start it
// with the browser, and counts the browser processes in a counter shared by every process that
// loads it; when the last of them ends it tells the blocker's hidden window that the browsers
// closed. It refuses to be loaded into the desktop shell (explorer.exe). Its object only
// connects to the browser's events and disconnects when the browser quits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adsentry/helper_messages.h"
#include "platform/com.h"

namespace adsentrybho {

namespace com = platform::com;

inline constexpr com::Guid kClassId = com::makeGuid("{4DF1DB24-A57C-11D3-A180-00A0C90AE44B}");
inline constexpr com::Guid kLibraryId = com::makeGuid("{4DF1DB23-A57C-11D3-A180-00A0C90AE44B}");
inline constexpr com::Guid kInterfaceId = com::makeGuid("{4DF1DB22-A57C-11D3-A180-00A0C90AE44B}");
inline constexpr std::string_view kProgId = "DoredoRiviObj.DoredoRiviObj.1";
inline constexpr std::string_view kVersionIndependentProgId = "DoredoRiviObj.DoredoRiviObj";
inline constexpr std::string_view kClassName = "DoredoRiviObj Class";
inline constexpr std::string_view kLibraryName = "DoredoRivi 1.0 Type Library";
inline constexpr std::string_view kLibraryVersion = "1.0";
inline constexpr std::string_view kInterfaceName = "IDoredoRivi Interface";

// The message the blocker's hidden window gets when the last browser process ended.
using adsentry::WM_BROWSERS_CLOSED;

// The counter of browser processes, shared by every process of the machine that loads the
// library.
inline constexpr std::string_view kBrowserCounterName = "adsentrybho.BrowserCount";

// Browser.ini in the library's folder, written by the installer: the browser's proxy settings
// saved before the blocker changed them.
inline constexpr std::string_view kBrowserIni = "Browser.ini";
inline constexpr std::string_view kBrowserIniSection = "IE Settings";

// The autostart value the installer writes under HKEY_LOCAL_MACHINE's Run key.
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "QuorvaneRevarIzivar";

// The bytes of a ProxyEnable text: hexadecimal numbers, each followed by one separating
// character; the low byte of each number read, up to the end of the text or the first place
// where no number can be read.
std::string ParseProxyEnableText(std::string_view text);

// Names of the library's exports besides those of every component library.
namespace entry {
inline constexpr const char* kRestoreIe = "RestoreIE";
inline constexpr const char* kUninstInitialize = "UninstInitialize";
inline constexpr const char* kUninstUnInitialize = "UninstUnInitialize";
using RestoreIE = int (*)();
using UninstInitialize = int (*)(std::uint32_t, std::uint32_t, std::uint32_t);
using UninstUnInitialize = int (*)();
}  // namespace entry

}  // namespace adsentrybho
