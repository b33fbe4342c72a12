#include "linktuner/tuning_registry.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "linktuner/modem_boost.h"
#include "platform/crash_point.h"
#include "registry_ops.h"

namespace linktuner {

using namespace detail;

namespace {

using reg::Root;

// A catalogue value: the setting whose current value it gives, if any, and what Apply writes
// to it: the chosen value of a setting, or a fixed number.
struct CatalogueValue {
    std::string_view name;
    std::optional<Field> current;
    std::optional<Field> chosen;
    std::int32_t fixed = 0;
};

constexpr std::array<CatalogueValue, 2> kInternetValues = {{
    {"MaxConnectionsPer1_0Server", Field::Http10Connections, Field::Http10Connections},
    {"MaxConnectionsPerServer", Field::Http11Connections, Field::Http11Connections},
}};

// Windows NT 4, 2000, XP: Tcpip\Parameters, REG_DWORD, in the order the backup reads them.
constexpr std::array<CatalogueValue, 13> kNtValues = {{
    {"SackOpts", {}, {}, 1},
    {"Tcp1323Opts", {}, {}, 1},
    {"GlobalMaxTcpWindowSize", {}, Field::Rwin},
    {"TcpMaxDupAcks", {}, {}, 2},
    {"DefaultTTL", Field::Ttl, Field::Ttl},
    {"TcpWindowSize", Field::Rwin, Field::Rwin},
    {"DefaultReceiveWindow", {}, {}, 8192},
    {"EnablePMTUBHDetect", Field::BlackHoleDetection, Field::BlackHoleDetection},
    {"EnablePMTUDiscovery", Field::PathMtuDiscovery, Field::PathMtuDiscovery},
    {"KeepAliveTime", Field::KeepAliveTime, Field::KeepAliveTime},
    {"KeepAliveInterval", Field::KeepAliveInterval, Field::KeepAliveInterval},
    {"SYNAttackProtect", Field::SynProtection, Field::SynProtection},
    {"EnableICMPRedirects", Field::IcmpRedirects, Field::IcmpRedirects},
}};

// The orders in which Apply writes them and Reset puts them back.
constexpr std::array<std::string_view, 13> kNtApplyOrder = {
    "SackOpts",
    "Tcp1323Opts",
    "TcpMaxDupAcks",
    "DefaultTTL",
    "DefaultReceiveWindow",
    "TcpWindowSize",
    "GlobalMaxTcpWindowSize",
    "EnablePMTUBHDetect",
    "EnablePMTUDiscovery",
    "KeepAliveTime",
    "KeepAliveInterval",
    "SYNAttackProtect",
    "EnableICMPRedirects",
};
constexpr std::array<std::string_view, 13> kNtResetOrder = {
    "SackOpts",
    "Tcp1323Opts",
    "TcpWindowSize",
    "GlobalMaxTcpWindowSize",
    "TcpMaxDupAcks",
    "DefaultTTL",
    "DefaultReceiveWindow",
    "EnablePMTUBHDetect",
    "EnablePMTUDiscovery",
    "KeepAliveTime",
    "KeepAliveInterval",
    "SYNAttackProtect",
    "EnableICMPRedirects",
};

// Windows 95, 98, Me: VxD\MSTCP, REG_SZ decimal text; backup, Apply and Reset share the
// order. GlobalMaxTcpWindoSize is a second name of the largest receive window.
constexpr std::array<CatalogueValue, 10> k9xValues = {{
    {"SackOpts", {}, {}, 1},
    {"Tcp1323Opts", {}, {}, 1},
    {"DefaultTTL", Field::Ttl, Field::Ttl},
    {"DefaultRcvWindow", Field::Rwin, Field::Rwin},
    {"GlobalMaxTcpWindowSize", {}, Field::Rwin},
    {"GlobalMaxTcpWindoSize", {}, Field::Rwin},
    {"PMTUBlackHoleDetect", Field::BlackHoleDetection, Field::BlackHoleDetection},
    {"PMTUDiscovery", Field::PathMtuDiscovery, Field::PathMtuDiscovery},
    {"KeepAliveTime", Field::KeepAliveTime, Field::KeepAliveTime},
    {"KeepAliveInterval", Field::KeepAliveInterval, Field::KeepAliveInterval},
}};

template <std::size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<CatalogueValue, N>& items) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        names[i] = items[i].name;
    }
    return names;
}

template <std::size_t N>
const CatalogueValue& Find(const std::array<CatalogueValue, N>& items, std::string_view name) {
    for (const CatalogueValue& item : items) {
        if (item.name == name) {
            return item;
        }
    }
    throw std::logic_error("value missing from the catalogue");
}

// Buffer size of the names and texts the Windows 9x adapter search reads.
constexpr std::size_t kNameBuffer = 260;

// How the current value of a setting is read from the stored data.
enum class Decode { Dword, Text };

std::optional<std::int32_t> DecodeDword(const reg::Value& v) {
    if (v.data.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(v.data[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(n);
}

// The leading decimal digits of the text (0 when there are none), held at the 32-bit maximum.
std::int32_t DecodeText(const reg::Value& v) {
    const std::string text = v.text();
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<std::int32_t>::max()) {
            return std::numeric_limits<std::int32_t>::max();
        }
    }
    return static_cast<std::int32_t>(n);
}

std::optional<std::int32_t> DecodeValue(const reg::Value& v, Decode decode) {
    if (decode == Decode::Dword) {
        return DecodeDword(v);
    }
    return DecodeText(v);
}

// A string value as read into a buffer of kNameBuffer bytes: empty when missing or longer.
std::optional<std::string> ReadShortText(const reg::Key& key, std::string_view name) {
    reg::Value v;
    if (key.readValue(name, v) != reg::Status::Success || v.data.size() > kNameBuffer) {
        return std::nullopt;
    }
    return v.text();
}

std::string LastFour(std::string_view text) {
    return std::string(text.substr(text.size() < 4 ? 0 : text.size() - 4));
}

// One pass of the backup: the fresh backup key (closed when it could not be made), the
// model it fills and what failed.
struct BackupPass {
    const reg::Key& backup;
    SettingsModel& model;
    RegistryOutcome& outcome;

    void Save(const reg::Key& into, const reg::Value& v) {
        if (into) {
            WriteValue(into, v.name, v.type, v.data, outcome);
            platform::process::crashPoint("linktuner-backup-value");
        }
    }

    // Copies one value into the backup when present and takes its current value.
    void Copy(const reg::Key& from, const CatalogueValue& item, Decode decode) {
        reg::Value v;
        if (ReadValue(from, item.name, v, outcome) != ReadResult::Present) {
            return;
        }
        Save(backup, v);
        if (!item.current) {
            return;
        }
        if (const std::optional<std::int32_t> n = DecodeValue(v, decode)) {
            model.current[*item.current] = *n;
            model.present[*item.current] = true;
        }
    }

    template <std::size_t N>
    void CopyAll(Root root, std::string_view path, const std::array<CatalogueValue, N>& items,
                 Decode decode) {
        const reg::Key key = OpenIfPresent(root, path, outcome);
        if (!key) {
            return;
        }
        for (const CatalogueValue& item : items) {
            Copy(key, item, decode);
        }
    }

    reg::Key CreateBackupSubKey(std::string_view name) {
        if (!backup) {
            return {};
        }
        reg::Key key = backup.create(name, reg::Access::All);
        if (!key) {
            outcome.Fail(ValuePath(backup, name), key.status());
        }
        return key;
    }

    // Windows 95/98/Me: finds the dial-up adapter's TCP/IP transport and saves its MaxMTU
    // (or the marker "0") and MaxMSS under the NetTrans instance's name.
    void BackupAdapterValues() {
        const std::optional<std::string> instance = FindDialUpTransport();
        if (!instance) {
            return;
        }
        const std::string path = std::string(kNetTransKey) + "\\" + *instance;
        const reg::Key adapter = OpenIfPresent(Root::LocalMachine, path, outcome);
        if (!adapter) {
            return;
        }
        const reg::Key mtuBackup = CreateBackupSubKey(kMtuBackupName);
        const reg::Key mssBackup = CreateBackupSubKey(kMssBackupName);

        reg::Value v;
        switch (ReadValue(adapter, "MaxMTU", v, outcome)) {
            case ReadResult::Present:
                model.current[Field::Mtu] = DecodeText(v);
                model.present[Field::Mtu] = true;
                v.name = *instance;
                Save(mtuBackup, v);
                break;
            case ReadResult::Absent:
                Save(mtuBackup,
                     reg::Value{*instance, reg::ValueType::String, std::string("0\0", 2)});
                break;
            case ReadResult::Failed:
                break;
        }
        if (ReadValue(adapter, "MaxMSS", v, outcome) == ReadResult::Present) {
            model.current[Field::Mss] = DecodeText(v);
            model.present[Field::Mss] = true;
            v.name = *instance;
            Save(mssBackup, v);
        }
    }

    // Enum\Root\Net: the first adapter described exactly as "Dial-Up Adapter"; its binding
    // to MSTCP names the MSTCP instance, whose Driver names the NetTrans instance.
    std::optional<std::string> FindDialUpTransport() const {
        const reg::Key lm = reg::root(Root::LocalMachine);
        const reg::Key net = lm.open(kEnumRootNetKey, reg::Access::Read);
        reg::Key adapter;
        for (const std::string& name : net.subKeyNames()) {
            if (name.size() >= kNameBuffer) {
                continue;
            }
            reg::Key candidate = net.open(name, reg::Access::Read);
            if (ReadShortText(candidate, "DeviceDesc") == kDialUpAdapterName) {
                adapter = std::move(candidate);
                break;
            }
        }
        if (!adapter) {
            return std::nullopt;
        }
        std::string mstcp;
        const reg::Key bindings = adapter.open("Bindings", reg::Access::Read);
        for (const reg::Value& binding : bindings.values()) {
            if (binding.name.size() < kNameBuffer &&
                binding.name.find("MSTCP\\") != std::string::npos) {
                mstcp = LastFour(binding.name);
                break;
            }
        }
        if (!IsSingleKeyName(mstcp)) {
            return std::nullopt;
        }
        const reg::Key transport =
            lm.open(std::string(kEnumMstcpKey) + "\\" + mstcp, reg::Access::Read);
        const std::optional<std::string> driver = ReadShortText(transport, "Driver");
        if (!driver || driver->find("NetTrans\\") == std::string::npos) {
            return std::nullopt;
        }
        std::string instance = LastFour(*driver);
        if (!IsSingleKeyName(instance)) {
            return std::nullopt;
        }
        return instance;
    }

    // Windows NT 4/2000/XP: MTU and MSS of every interface, under the interface's name.
    void BackupInterfaceValues() {
        const reg::Key mtuBackup = CreateBackupSubKey(kMtuBackupName);
        const reg::Key mssBackup = CreateBackupSubKey(kMssBackupName);
        const reg::Key interfaces = OpenIfPresent(Root::LocalMachine, kInterfacesKey, outcome);
        if (!interfaces) {
            return;
        }
        for (const std::string& name : interfaces.subKeyNames()) {
            const reg::Key item = interfaces.open(name, reg::Access::Read);
            if (!item) {
                outcome.Fail(ValuePath(interfaces, name), item.status());
                continue;
            }
            struct Adapted {
                std::string_view value;
                Field field;
                const reg::Key& into;
            };
            for (const Adapted& a :
                 {Adapted{"MTU", Field::Mtu, mtuBackup}, Adapted{"MSS", Field::Mss, mssBackup}}) {
                reg::Value v;
                if (ReadValue(item, a.value, v, outcome) != ReadResult::Present) {
                    continue;
                }
                if (const std::optional<std::int32_t> n = DecodeDword(v)) {
                    model.current[a.field] = *n;
                    model.present[a.field] = true;
                }
                v.name = name;
                Save(a.into, v);
            }
        }
    }
};

// Calls `visit(name, key, path)` for every network interface of Windows NT 4/2000/XP, with
// its key opened to change it (closed, with the reason in its status, when that failed).
template <class Visit>
void ForEachInterface(RegistryOutcome& outcome, Visit&& visit) {
    const reg::Key interfaces = OpenIfPresent(Root::LocalMachine, kInterfacesKey, outcome);
    for (const std::string& name : interfaces.subKeyNames()) {
        const std::string path = std::string(kInterfacesKey) + "\\" + name;
        visit(name, OpenForChange(Root::LocalMachine, path), FullPath(Root::LocalMachine, path));
    }
}

// Puts one value back as the backup holds it, or deletes it when the backup lacks it.
// `target` may be closed: a missing key holds no value, so only a value to write fails.
void RestoreValue(const reg::Key& target, const std::string& targetPath, const reg::Key& backupKey,
                  std::string_view backupName, std::string_view targetName,
                  RegistryOutcome& outcome) {
    reg::Value saved;
    const ReadResult found = ReadValue(backupKey, backupName, saved, outcome);
    if (found == ReadResult::Failed) {
        return;
    }
    if (!target) {
        if (found == ReadResult::Present || target.status() != reg::Status::FileNotFound) {
            outcome.Fail(targetPath, target.status());
        }
        return;
    }
    EnsureValue(target, targetName, found == ReadResult::Present ? &saved : nullptr, outcome);
}

// `required`: the key must be there, whatever the backup holds (the TCP/IP parameters,
// without which the system was not tuned as the backup says); a missing one stops the reset
// with the backup kept.
template <std::size_t N>
void RestoreAll(Root root, std::string_view path, const reg::Key& backup,
                const std::array<std::string_view, N>& names, RegistryOutcome& outcome,
                bool required = false) {
    const reg::Key target = OpenForChange(root, path);
    const std::string targetPath = FullPath(root, path);
    if (required && !target) {
        outcome.Fail(targetPath, target.status());
        return;
    }
    for (std::string_view name : names) {
        RestoreValue(target, targetPath, backup, name, name, outcome);
    }
}

// The Windows 95/98/Me adapter the backup recorded: the first value of "MTU Settings" (its
// name is the NetTrans instance, its data the former MaxMTU or the marker "0") and the
// adapter's key, opened to change it. Empty when there is none.
struct RecordedAdapter {
    reg::Value mtu;
    reg::Key key;
};

std::optional<RecordedAdapter> OpenRecordedAdapter(const reg::Key& mtuBackup,
                                                   RegistryOutcome& outcome) {
    if (!mtuBackup) {
        return std::nullopt;
    }
    RecordedAdapter adapter;
    const reg::Status s = mtuBackup.enumValue(0, adapter.mtu);
    if (s != reg::Status::Success) {
        if (s != reg::Status::NoMoreItems) {
            outcome.Fail(mtuBackup.path(), s);
        }
        return std::nullopt;
    }
    const std::string& instance = adapter.mtu.name;
    if (instance.size() >= kNameBuffer || !IsSingleKeyName(instance)) {
        outcome.Fail(ValuePath(mtuBackup, instance) + ": not an adapter instance");
        return std::nullopt;
    }
    // A missing adapter key means the adapter is gone: nothing to write or restore.
    adapter.key = OpenForChangeIfPresent(Root::LocalMachine,
                                         std::string(kNetTransKey) + "\\" + instance, outcome);
    if (!adapter.key) {
        return std::nullopt;
    }
    return adapter;
}

void RestoreAdapterValues(const reg::Key& backup, RegistryOutcome& outcome) {
    const reg::Key mtuBackup = OpenIfPresent(backup, kMtuBackupName, outcome);
    const std::optional<RecordedAdapter> adapter = OpenRecordedAdapter(mtuBackup, outcome);
    if (!adapter) {
        return;
    }
    const bool hadMtu = adapter->mtu.text() != "0";
    EnsureValue(adapter->key, "MaxMTU", hadMtu ? &adapter->mtu : nullptr, outcome);
    const reg::Key mssBackup = backup.open(kMssBackupName, reg::Access::Read);
    if (!mssBackup) {
        // Without the record of MaxMSS it may not be deleted.
        outcome.Fail(ValuePath(backup, kMssBackupName), mssBackup.status());
        return;
    }
    RestoreValue(adapter->key, adapter->key.path(), mssBackup, adapter->mtu.name, "MaxMSS",
                 outcome);
}

// Windows NT 4/2000/XP: MTU and MSS of every interface as the backup holds them.
void RestoreInterfaceValues(const reg::Key& backup, RegistryOutcome& outcome) {
    const reg::Key mtuBackup = backup.open(kMtuBackupName, reg::Access::Read);
    const reg::Key mssBackup = backup.open(kMssBackupName, reg::Access::Read);
    if (!mtuBackup || !mssBackup) {
        // Without the record of the interfaces nothing may be deleted from them.
        outcome.Fail(ValuePath(backup, !mtuBackup ? kMtuBackupName : kMssBackupName),
                     !mtuBackup ? mtuBackup.status() : mssBackup.status());
        return;
    }
    ForEachInterface(
        outcome, [&](const std::string& name, const reg::Key& item, const std::string& itemPath) {
            RestoreValue(item, itemPath, mtuBackup, name, "MTU", outcome);
            RestoreValue(item, itemPath, mssBackup, name, "MSS", outcome);
        });
}

std::int32_t AppliedNumber(const SettingsModel& model, const CatalogueValue& item) {
    return item.chosen ? model.chosen[*item.chosen] : item.fixed;
}

void ApplyAdapterValues(const SettingsModel& model, RegistryOutcome& outcome) {
    const reg::Key mtuBackup = OpenIfPresent(
        Root::CurrentUser, std::string(kBackupKey) + "\\" + std::string(kMtuBackupName), outcome);
    if (const std::optional<RecordedAdapter> adapter = OpenRecordedAdapter(mtuBackup, outcome)) {
        EnsureString(adapter->key, "MaxMTU", std::to_string(model.chosen[Field::Mtu]), outcome);
        EnsureString(adapter->key, "MaxMSS", std::to_string(model.chosen[Field::Mss]), outcome);
    }
}

void ApplyInterfaceValues(const SettingsModel& model, RegistryOutcome& outcome) {
    ForEachInterface(
        outcome, [&](const std::string&, const reg::Key& item, const std::string& itemPath) {
            if (!item) {
                outcome.Fail(itemPath, item.status());
                return;
            }
            EnsureDword(item, "MTU", static_cast<std::uint32_t>(model.chosen[Field::Mtu]), outcome);
            EnsureDword(item, "MSS", static_cast<std::uint32_t>(model.chosen[Field::Mss]), outcome);
        });
}

template <std::size_t N, std::size_t M>
void ApplyParameters(const SettingsModel& model, std::string_view path,
                     const std::array<CatalogueValue, N>& items,
                     const std::array<std::string_view, M>& order, Decode form,
                     RegistryOutcome& outcome) {
    const reg::Key key = OpenForChange(Root::LocalMachine, path, true);
    if (!key) {
        outcome.Fail(FullPath(Root::LocalMachine, path), key.status());
        return;
    }
    for (std::string_view name : order) {
        const std::int32_t number = AppliedNumber(model, Find(items, name));
        if (form == Decode::Text) {
            EnsureString(key, name, std::to_string(number), outcome);
        } else {
            EnsureDword(key, name, static_cast<std::uint32_t>(number), outcome);
        }
    }
}

// Whether the backup in the registry was being made when its making stopped.
bool BackupCutShort() {
    const reg::Key program = reg::root(Root::CurrentUser).open(kProgramKey, reg::Access::Read);
    if (!program) {
        return program.status() != reg::Status::FileNotFound;
    }
    reg::Value mark;
    // A mark that cannot be read may be there.
    return program.readValue(kBackupInProgressName, mark) != reg::Status::FileNotFound;
}

}  // namespace

RegistryOutcome BackupOriginalSettings(SettingsModel& model) {
    RegistryOutcome outcome;
    model.current = {};
    model.present = {};
    model.backupComplete = false;

    const reg::Key user = reg::root(Root::CurrentUser);
    // The mark goes first: from the moment the old backup goes until the new one is whole,
    // a backup found in the registry is known to be cut short. Without the mark the old
    // backup stays, and the pass only reads the current values for the wizard.
    const reg::Key program = user.create(kProgramKey, reg::Access::All);
    reg::Key backup;
    if (!program) {
        outcome.Fail(FullPath(Root::CurrentUser, kProgramKey), program.status());
    } else if (const reg::Status s = program.setDword(kBackupInProgressName, 1);
               s != reg::Status::Success) {
        outcome.Fail(ValuePath(program, kBackupInProgressName), s);
    } else {
        if (const reg::Status d = user.deleteTree(kBackupKey);
            d != reg::Status::Success && d != reg::Status::FileNotFound) {
            outcome.Fail(FullPath(Root::CurrentUser, kBackupKey), d);
        }
        backup = user.create(kBackupKey, reg::Access::All);
        if (!backup) {
            outcome.Fail(FullPath(Root::CurrentUser, kBackupKey), backup.status());
        }
    }
    BackupPass pass{backup, model, outcome};

    pass.CopyAll(Root::CurrentUser, kInternetSettingsKey, kInternetValues, Decode::Dword);
    if (model.Family() == WindowsFamily::Windows9x) {
        pass.BackupAdapterValues();
        pass.CopyAll(Root::LocalMachine, kMstcpKey, k9xValues, Decode::Text);
    } else {
        pass.BackupInterfaceValues();
        pass.CopyAll(Root::LocalMachine, kTcpipParametersKey, kNtValues, Decode::Dword);
    }
    if (backup) {
        BackupModemRecords(model.Family(), backup, outcome);
    }
    // Only a backup that holds every value it should loses the mark.
    if (outcome.Ok()) {
        if (const reg::Status s = program.deleteValue(kBackupInProgressName);
            s != reg::Status::Success) {
            outcome.Fail(ValuePath(program, kBackupInProgressName), s);
        }
    }
    model.backupComplete = outcome.Ok();
    return outcome;
}

RegistryOutcome ApplyTuning(const SettingsModel& model, bool boostModem) {
    RegistryOutcome outcome;
    if (!model.backupComplete) {
        outcome.Fail(std::string(kBackupIncompleteText));
        return outcome;
    }
    if (boostModem) {
        outcome.Merge(BoostModemPorts(model.Family()));
    }
    if (const reg::Key ie =
            OpenForChangeIfPresent(Root::CurrentUser, kInternetSettingsKey, outcome)) {
        for (const CatalogueValue& item : kInternetValues) {
            EnsureDword(ie, item.name, static_cast<std::uint32_t>(AppliedNumber(model, item)),
                        outcome);
        }
    }
    if (model.Family() == WindowsFamily::Windows9x) {
        ApplyParameters(model, kMstcpKey, k9xValues, NamesOf(k9xValues), Decode::Text, outcome);
        ApplyAdapterValues(model, outcome);
    } else {
        ApplyParameters(model, kTcpipParametersKey, kNtValues, kNtApplyOrder, Decode::Dword,
                        outcome);
        ApplyInterfaceValues(model, outcome);
    }
    return outcome;
}

ResetOutcome ResetToOriginalSettings(WindowsFamily family) {
    ResetOutcome result;
    const reg::Key user = reg::root(Root::CurrentUser);
    reg::Key backup = OpenIfPresent(Root::CurrentUser, kBackupKey, result.outcome);
    if (!backup) {
        return result;
    }
    if (BackupCutShort()) {
        result.backupIncomplete = true;
        return result;
    }
    result.backupFound = true;
    RegistryOutcome& outcome = result.outcome;

    RestoreAll(Root::CurrentUser, kInternetSettingsKey, backup, NamesOf(kInternetValues), outcome);
    if (family == WindowsFamily::Windows9x) {
        RestoreAdapterValues(backup, outcome);
        RestoreAll(Root::LocalMachine, kMstcpKey, backup, NamesOf(k9xValues), outcome, true);
    } else {
        RestoreInterfaceValues(backup, outcome);
        RestoreAll(Root::LocalMachine, kTcpipParametersKey, backup, kNtResetOrder, outcome,
                   true);
    }
    RestoreModemRecords(family, backup, outcome);
    backup.close();

    if (outcome.Ok()) {
        if (const reg::Status s = user.deleteTree(kBackupKey);
            s != reg::Status::Success && s != reg::Status::FileNotFound) {
            outcome.Fail(FullPath(Root::CurrentUser, kBackupKey), s);
        }
    }
    return result;
}

bool BackupExists() {
    return reg::root(Root::CurrentUser).open(kBackupKey, reg::Access::Read) && !BackupCutShort();
}

TunerMessage ApplyMessage(const CTunerApp& app, const RegistryOutcome& outcome) {
    if (outcome.Ok()) {
        return {app.GetLangText(texts::kApplied), false};
    }
    return {std::string(kApplyFailedText) + "\n\n" + outcome.Describe(), true};
}

TunerMessage ResetMessage(const CTunerApp& app, const ResetOutcome& result) {
    if (result.Ok()) {
        return {app.GetLangText(texts::kResetDone), false};
    }
    std::string text(kResetFailedText);
    if (result.backupIncomplete) {
        text += "\n\n" + std::string(kBackupCutShortText);
    } else if (!result.outcome.Ok()) {
        text += "\n\n" + result.outcome.Describe();
    }
    return {text, true};
}

}  // namespace linktuner
