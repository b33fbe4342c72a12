// Internet Explorer's ActiveX policies per security zone, and their backup acRs.ini.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adsentry {

// Zones 1 to 4, their keys under HKEY_CURRENT_USER, and their sections in acRs.ini.
inline constexpr int kZoneCount = 4;
inline constexpr std::string_view kZonesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\";
inline constexpr std::array<std::string_view, kZoneCount> kZoneSections = {
    "Local Intranet", "Trusted Sites", "Internet", "Restricted Sites"};

// URL-policy values.
inline constexpr std::uint32_t kPolicyEnable = 0;
inline constexpr std::uint32_t kPolicyPrompt = 1;
inline constexpr std::uint32_t kPolicyDisable = 3;
inline constexpr std::uint32_t kPolicyAdminApproved = 0x10000;

// The five policies the zone page shows, in the order it reads and writes them; the backup
// writes them in kBackupOrder.
inline constexpr std::array<std::string_view, 5> kZonePolicies = {"1001", "1004", "1201", "1405",
                                                                  "1200"};
inline constexpr std::array<std::string_view, 5> kBackupOrder = {"1001", "1004", "1201", "1200",
                                                                 "1405"};

// The key of zone n (1 to 4).
std::string ZoneKeyPath(int zone);

// One policy of a zone as a 4-byte number; empty when the key or the value cannot be read.
std::optional<std::uint32_t> ReadZonePolicy(int zone, std::string_view policy);

// Writes acRs.ini (a path in the system's syntax) anew with the policies of the four zones,
// each as signed decimal text; a policy that cannot be read is left out of its section. The
// file is replaced whole, so an earlier backup stays as it was when this one fails. Returns
// the reason of a failure, empty on success.
std::string BackupZoneSettings(const std::string& file);

// Whether acRs.ini (a path in the system's syntax) is a whole backup as BackupZoneSettings
// writes it: each of the four zone sections holds each of the five policies as a signed
// decimal number. A missing or unreadable file is none.
bool IsCompleteZoneBackup(const std::string& file);

}  // namespace adsentry
