/*
 * Finds the modem records under the machine's modem class key whose Properties value carries a
 * certain byte pair, and can rewrite that pair, save the records to a backup or put them back.
 * Detection, boost and backup walk the records through the same filter, so they agree on which
 * modems count. A boosted record no longer passes that filter, so the backup has to be taken
 * before the boost to hold it. Restoring goes by the names stored in the backup instead.
 */
#include "linktuner/modem_boost.h"

#include <string>

#include "linktuner/tuning_registry.h"
#include "registry_ops.h"

namespace linktuner {

using namespace detail;

namespace {

constexpr std::string_view kPropertiesName = "Properties";
constexpr std::size_t kRateLow = 25;
constexpr std::size_t kRateHigh = 26;

// Calls `visit(subKeyName, subKeyPath, properties)` for every modem record whose Properties
// counts as boostable. A missing class key means there is no modem; other failures of the
// class key are recorded.
template <class Visit>
void ForEachBoostableModem(WindowsFamily family, RegistryOutcome& outcome, Visit&& visit) {
    const std::string_view classPath = ModemClassKey(family);
    const reg::Key modems = OpenIfPresent(reg::Root::LocalMachine, classPath, outcome);
    if (!modems) {
        return;
    }
    for (const std::string& name : modems.subKeyNames()) {
        const reg::Key record = modems.open(name, reg::Access::Read);
        reg::Value properties;
        // Records that cannot be opened or read are passed over without an entry in the outcome.
        if (!record || record.readValue(kPropertiesName, properties) != reg::Status::Success ||
            !IsBoostableModemRecord(properties.data)) {
            continue;
        }
        // False from the visitor ends the walk. The path it gets is relative to
        // HKEY_LOCAL_MACHINE.
        if (!visit(name, std::string(classPath) + "\\" + name, properties)) {
            return;
        }
    }
}

}  // namespace

std::string_view ModemClassKey(WindowsFamily family) {
    return family == WindowsFamily::Windows9x ? "System\\CurrentControlSet\\Services\\Class\\Modem"
                                              : "System\\CurrentControlSet\\Control\\Class\\{"
                                                "4D36E96D-E325-11CE-BFC1-08002BE10318}";
}

bool IsBoostableModemRecord(std::string_view properties) {
    // Byte 26 is the last one read, hence the minimum of 27 bytes. The casts matter where char is
    // signed: 0xC2 would otherwise compare as -62 and not match.
    return properties.size() >= 27 && static_cast<unsigned char>(properties[kRateLow]) == 0xC2 &&
           static_cast<unsigned char>(properties[kRateHigh]) == 0x01;
}

bool FindBoostableModem(WindowsFamily family) {
    bool found = false;
    RegistryOutcome ignored;  // detection only looks
    ForEachBoostableModem(family, ignored,
                          [&](const std::string&, const std::string&, const reg::Value&) {
                              found = true;
                              // One match answers the question, so the walk stops here.
                              return false;
                          });
    return found;
}

void DetectBoostableModem(CTunerApp& app) {
    if (FindBoostableModem(app.OsFamily)) {
        app.ModemBoost = 1;
    }
}

RegistryOutcome BoostModemPorts(WindowsFamily family) {
    RegistryOutcome outcome;
    ForEachBoostableModem(
        family, outcome,
        [&](const std::string&, const std::string& path, const reg::Value& properties) {
            // May come back open for reading only; EnsureValue then records the refused write.
            const reg::Key record = OpenForChange(reg::Root::LocalMachine, path);
            if (!record) {
                outcome.Fail(FullPath(reg::Root::LocalMachine, path), record.status());
                return true;
            }
            // The whole value is written back with bytes 25 and 26 changed from C2 01 to 0A 0E.
            // The other bytes stay, and the type becomes Binary whatever it was.
            reg::Value boosted{properties.name, reg::ValueType::Binary, properties.data};
            boosted.data[kRateLow] = static_cast<char>(0x0A);
            boosted.data[kRateHigh] = static_cast<char>(0x0E);
            EnsureValue(record, kPropertiesName, &boosted, outcome);
            return true;
        });
    return outcome;
}

namespace detail {

void BackupModemRecords(WindowsFamily family, const reg::Key& backup, RegistryOutcome& outcome) {
    reg::Key saved;
    ForEachBoostableModem(
        family, outcome,
        [&](const std::string& name, const std::string&, const reg::Value& properties) {
            // Created at the first match, so a machine without a boostable modem gets no empty
            // backup key. If it cannot be created the walk ends, since no record could be saved.
            if (!saved) {
                saved = backup.create(kModemBackupName, reg::Access::All);
                if (!saved) {
                    outcome.Fail(ValuePath(backup, kModemBackupName), saved.status());
                    return false;
                }
            }
            WriteValue(saved, name, properties.type, properties.data, outcome);
            return true;
        });
}

void RestoreModemRecords(WindowsFamily family, const reg::Key& backup, RegistryOutcome& outcome) {
    const reg::Key saved = OpenIfPresent(backup, kModemBackupName, outcome);
    if (!saved) {
        return;
    }
    for (const reg::Value& properties : saved.values()) {
        // The value's name becomes the last part of the path, so a name with a backslash would
        // lead to a key that is not directly under the class key.
        if (!IsSingleKeyName(properties.name)) {
            outcome.Fail(ValuePath(saved, properties.name) + ": not a modem record");
            continue;
        }
        const std::string path = std::string(ModemClassKey(family)) + "\\" + properties.name;
        // A modem removed since holds nothing to restore.
        if (const reg::Key record =
                OpenForChangeIfPresent(reg::Root::LocalMachine, path, outcome)) {
            EnsureValue(record, kPropertiesName, &properties, outcome);
        }
    }
}

}  // namespace detail

}  // namespace linktuner
