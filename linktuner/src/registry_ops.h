// Registry steps shared by the backup, Apply, Reset and the modem boost: reads that tell a
// missing value from a failure, and writes that check their result and leave a value alone
// when it already holds what is wanted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "linktuner/registry_outcome.h"
#include "linktuner/tuner_app.h"
#include "platform/registry.h"

namespace linktuner::detail {

namespace reg = platform::registry;

// "HKEY_LOCAL_MACHINE\<path>"
std::string FullPath(reg::Root root, std::string_view path);
// "<key's path>\<name>"
std::string ValuePath(const reg::Key& key, std::string_view name);

enum class ReadResult { Present, Absent, Failed };
// Reads a whole value with its type. A missing value (or key) is Absent; any other error is
// Failed and recorded.
ReadResult ReadValue(const reg::Key& key, std::string_view name, reg::Value& value,
                     RegistryOutcome& outcome);

// Opens a key of `root` (creating it when `create` is set) to change values under it: with
// write access when the hive allows it, else for reading only, so that values that already
// hold what is wanted can still be checked and left alone.
reg::Key OpenForChange(reg::Root root, std::string_view path, bool create = false);

// Opens a key for reading (OpenForChange: to change it). A missing key comes back closed
// without a word; any other failure is recorded.
reg::Key OpenIfPresent(reg::Root root, std::string_view path, RegistryOutcome& outcome);
reg::Key OpenIfPresent(const reg::Key& parent, std::string_view name, RegistryOutcome& outcome);
reg::Key OpenForChangeIfPresent(reg::Root root, std::string_view path, RegistryOutcome& outcome);

// Makes the value hold exactly `wanted` (type and bytes), or not exist when `wanted` is null.
// Nothing is written when it already does; a failed read, write or delete is recorded.
void EnsureValue(const reg::Key& key, std::string_view name, const reg::Value* wanted,
                 RegistryOutcome& outcome);
void EnsureString(const reg::Key& key, std::string_view name, std::string_view text,
                  RegistryOutcome& outcome);
void EnsureDword(const reg::Key& key, std::string_view name, std::uint32_t number,
                 RegistryOutcome& outcome);

// Writes a value as given, recording a failure.
void WriteValue(const reg::Key& key, std::string_view name, reg::ValueType type,
                std::string_view bytes, RegistryOutcome& outcome);

// The modem records the boost would change, saved under the backup's "Modem Settings" and put
// back from there (defined with the modem boost).
void BackupModemRecords(WindowsFamily family, const reg::Key& backup, RegistryOutcome& outcome);
void RestoreModemRecords(WindowsFamily family, const reg::Key& backup, RegistryOutcome& outcome);

// A key whose path names a single subkey: not empty and without a backslash.
bool IsSingleKeyName(std::string_view name);

}  // namespace linktuner::detail
