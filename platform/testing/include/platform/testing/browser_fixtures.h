// The browsers' proxy settings on a test machine, laid out as the desktop system and the
// browsers keep them: Internet Explorer's Internet Settings key with its per-connection
// records, Mozilla-family profile folders with prefs.js and user.js, and Opera's
// opera6.ini. The current machine (a TempMachine) is where they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

// "HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings" and its
// "Connections" subkey, as paths below HKEY_CURRENT_USER.
inline constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr std::string_view kConnectionsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// The LAN proxy values of Internet Settings.
void writeInternetSettings(bool proxyEnable, std::string_view proxyServer);

// A per-connection settings record: version, change counter, flags (2: proxy on), proxy
// server length and text, bypass list length and text, configuration address length and
// text, and the trailing fields the system keeps.
std::vector<std::uint8_t> connectionRecord(std::uint32_t flags, std::string_view server,
                                           std::string_view bypass = "<local>",
                                           std::string_view autoConfig = "");
// Writes or reads a REG_BINARY value under Connections ("DefaultConnectionSettings",
// "SavedLegacySettings", or a dial-up entry's name).
void writeConnectionRecord(std::string_view name, const std::vector<std::uint8_t>& record);
std::vector<std::uint8_t> readConnectionRecord(std::string_view name);

// A Mozilla profile as Mozilla 1.x and Netscape 6/7 lay it out:
// "<Application Data>\Mozilla\Profiles\<profile>\<salt>\prefs.js" (and user.js when
// given). Returns the path of prefs.js in the system's syntax.
std::string addMozillaProfile(std::string_view profile, std::string_view salt,
                              std::string_view prefs, std::string_view userJs = {});

// A Mozilla-family browser installed for the user: its key under HKEY_CURRENT_USER
// "Software\Mozilla" with a subkey named after the product.
void installMozilla(std::string_view product = "Mozilla 1.7.13");

// A profile kept in a folder of the user's choice (a salt folder ending in ".slt"), with
// prefs.js and user.js when given; returns the path of prefs.js.
std::string addMozillaProfileIn(std::string_view saltFolder, std::string_view prefs,
                                std::string_view userJs = {});

// Mozilla's registry of profiles, "<Application Data>\Mozilla\registry.dat", listing each
// profile by name with its salt folder, in the layout Mozilla writes (a header, then per
// profile its name node and its "directory" entry).
struct RegisteredProfile {
    std::string name;
    std::string folder;
};
void writeMozillaRegistry(const std::vector<RegisteredProfile>& profiles);

// Opera 6 installed in `programFolder`: Opera.exe with opera6.ini beside it, and the
// "Last CommandLine" value. Returns the path of opera6.ini.
std::string installOpera6(std::string_view programFolder, std::string_view ini);
// Opera 7 installed in `programFolder`: Opera.exe, its default settings OperaDef6.ini (with
// the given text) and the "Last Directory2" value.
void installOpera7(std::string_view programFolder, std::string_view defaults);

// Opera's settings as Opera 6/7 lay them out:
// "<Application Data>\Opera\<folder>\profile\opera6.ini". Returns the path in the system's
// syntax.
std::string addOperaProfile(std::string_view folder, std::string_view ini);

// Reads a file of the current machine ("" when it cannot be read).
std::string readMachineFile(std::string_view windowsPath);

}  // namespace platform::testing
