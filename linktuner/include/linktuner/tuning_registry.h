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
//
// The backup is copied value by value, so while it is being made the program's key holds the
// mark "Backup In Progress" (set before the old backup goes, cleared once the new one is
// whole). A backup under that mark was cut short: it is no backup, and Reset never restores
// from it, since it would delete every value it lacks.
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
// REG_DWORD under the program's key while a backup is being made.
inline constexpr std::string_view kBackupInProgressName = "Backup In Progress";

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
// model.backupComplete when every present value was saved and the backup is marked whole.
// When the in-progress mark cannot be set, the previous backup is left as it was.
RegistryOutcome BackupOriginalSettings(SettingsModel& model);

// Writes the chosen values of the model into the registry of the model's Windows family,
// boosting the modems first when `boostModem` is set. Refuses to change anything without
// a complete backup. Every write is checked; a value that already holds what is written is
// left alone.
RegistryOutcome ApplyTuning(const SettingsModel& model, bool boostModem);

struct ResetOutcome {
    bool backupFound = false;
    // The backup key is there, but its making was cut short: nothing was restored from it.
    bool backupIncomplete = false;
    RegistryOutcome outcome;
    bool Ok() const { return backupFound && outcome.Ok(); }
};
// Puts every value back as the backup recorded it (values it lacks are deleted), then
// deletes the backup; when anything failed the backup stays for a later attempt.
ResetOutcome ResetToOriginalSettings(WindowsFamily family);

// Whether a whole backup exists: the backup key, without the in-progress mark.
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
inline constexpr std::string_view kBackupCutShortText =
    "The backup of your connection settings was not completed, so it cannot be restored.";
inline constexpr std::string_view kBackupIncompleteText =
    "Your current connection settings could not all be saved as backup, so nothing was "
    "changed.";

}  // namespace linktuner
