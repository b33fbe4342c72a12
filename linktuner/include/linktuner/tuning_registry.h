// The registry values the tuner changes, and the three passes over them: the backup made
// when the wizard opens, Apply on Finish and Reset from the main window.
//
// Backup key, HKEY_CURRENT_USER "Software\Quorvane Connection Accelerator\Original Settings":
// one value per catalogue value that was present, under its own name, with its type and
// bytes as read; a value that was absent has no entry, which tells Reset to delete it.
// Subkeys: "MTU Settings" and "MSS Settings" (per network interface on Windows NT, the
// dial-up adapter's NetTrans instance on Windows 9x, marker "0" for a missing MaxMTU) and
// "Modem Settings" (the Properties value of each modem at the port rate the boost raises,
// named after its modem subkey).
#pragma once

#include <string>
#include <string_view>

#include "linktuner/registry_outcome.h"
#include "linktuner/settings_model.h"
#include "linktuner/tuner_app.h"

namespace linktuner {

inline constexpr std::string_view kBackupKey =
    "Software\\Quorvane Connection Accelerator\\Original Settings";
inline constexpr std::string_view kMtuBackupName = "MTU Settings";
inline constexpr std::string_view kMssBackupName = "MSS Settings";
inline constexpr std::string_view kModemBackupName = "Modem Settings";

// HKEY_CURRENT_USER
inline constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// HKEY_LOCAL_MACHINE, Windows NT 4, 2000 and XP
inline constexpr std::string_view kTcpipParametersKey =
    "System\\CurrentControlSet\\Services\\Tcpip\\Parameters";
inline constexpr std::string_view kInterfacesKey =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
// HKEY_LOCAL_MACHINE, Windows 95, 98 and Me
inline constexpr std::string_view kMstcpKey = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
inline constexpr std::string_view kNetTransKey =
    "System\\CurrentControlSet\\Services\\Class\\NetTrans";
inline constexpr std::string_view kEnumRootNetKey = "Enum\\Root\\Net";
inline constexpr std::string_view kEnumMstcpKey = "Enum\\Network\\MSTCP";
inline constexpr std::string_view kDialUpAdapterName = "Dial-Up Adapter";

// Copies every present catalogue value into a fresh backup key (the previous backup is
// deleted first) and fills the model's current values and presence flags. Sets
// model.backupComplete when every present value was saved.
RegistryOutcome BackupOriginalSettings(SettingsModel& model);

// Writes the chosen values of the model into the registry of the model's Windows family,
// boosting the modems first when `boostModem` is set. Refuses to change anything without
// a complete backup. Every write is checked; a value that already holds what is written is
// left alone.
RegistryOutcome ApplyTuning(const SettingsModel& model, bool boostModem);

struct ResetOutcome {
    bool backupFound = false;
    RegistryOutcome outcome;
    bool ok() const { return backupFound && outcome.ok(); }
};
// Puts every value back as the backup recorded it (values it lacks are deleted), then
// deletes the backup; when anything failed the backup stays for a later attempt.
ResetOutcome ResetToOriginalSettings(WindowsFamily family);

// Whether the backup key exists.
bool BackupExists();

// The message the tuner shows after Apply / Reset, and whether it reports a failure (stop
// icon) or success (no icon).
struct TunerMessage {
    std::string text;
    bool failed = false;
};
TunerMessage ApplyMessage(const CTunerApp& app, const RegistryOutcome& outcome);
TunerMessage ResetMessage(const CTunerApp& app, const ResetOutcome& outcome);

// Fixed English texts of the failures (no language keys exist for them).
inline constexpr std::string_view kResetFailedText = "Failed to reset your connection settings.";
inline constexpr std::string_view kApplyFailedText = "Failed to set your connection settings.";
inline constexpr std::string_view kBackupIncompleteText =
    "Your current connection settings could not all be saved as backup, so nothing was "
    "changed.";

}  // namespace linktuner
