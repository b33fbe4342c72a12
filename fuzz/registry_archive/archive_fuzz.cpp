// Feeds arbitrary bytes to the archive reader as an archive of registry keys, the form the
// anonymous surfer's backups take. A damaged archive must give ArchiveError; one that reads is
// stored again and must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "veilproxy/archive.h"
#include "veilproxy/registry_key.h"

using veilproxy::Archive;
using veilproxy::ArchiveError;
using veilproxy::CRegistryKey;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CRegistryKey> key;
    std::size_t used = 0;
    try {
        Archive in(bytes, veilproxy::RegistryArchiveClasses());
        key = veilproxy::ReadObjectOf<CRegistryKey>(in, CRegistryKey::kRuntimeClass);
        if (!in.AtEnd() || key == nullptr) {
            return 0;
        }
        used = bytes.size();
    } catch (const ArchiveError&) {
        return 0;
    }
    Archive out;
    out.WriteObject(key.get());
    Archive again(out.Bytes(), veilproxy::RegistryArchiveClasses());
    std::unique_ptr<CRegistryKey> copy =
        veilproxy::ReadObjectOf<CRegistryKey>(again, CRegistryKey::kRuntimeClass);
    Archive outAgain;
    outAgain.WriteObject(copy.get());
    if (outAgain.Bytes() != out.Bytes() || used == 0) {
        __builtin_trap();
    }
    return 0;
}
