// Changes to a large hive, as the setup tool makes them on a machine laid down before: a hive
// of 900,000 values (about 17 MB of text, within the hive limits) is written, then one store
// makes 62 changes to it. Prints the time, how often the hive file was read, and the peak
// resident memory. Arguments: [values] [changes].
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "registry_hive.h"

namespace fs = std::filesystem;
namespace reg = platform::registry;

int main(int argc, char** argv) {
    const std::size_t values = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 900000;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 62;
    const std::size_t perKey = 1000;
    std::string pattern = (fs::temp_directory_path() / "qv-registry-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());

    std::string text = std::string(reg::detail::kHiveSignature) + "\n";
    for (std::size_t i = 0; i < values; ++i) {
        if (i % perKey == 0) {
            text += "[HKEY_LOCAL_MACHINE\\Software\\Bench\\Key" + std::to_string(i / perKey) + "]\n";
        }
        text += "\"Value" + std::to_string(i) + "\" = dword " + std::to_string(i) + "\n";
    }
    std::ofstream(folder / "HKLM.hive", std::ios::binary) << text;

    reg::Store store(folder, "Bench");
    const std::uint64_t readsBefore = reg::detail::parseCount();
    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 0; i < changes; ++i) {
        reg::Key key = store.root(reg::Root::LocalMachine).create("Software\\Setup");
        if (key.setDword("Change" + std::to_string(i), static_cast<std::uint32_t>(i)) !=
            reg::Status::Success) {
            ++failed;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("hive: %zu values, %zu bytes\n", values, text.size());
    std::printf("%d changes: %.2f s, %llu hive reads, peak resident %.0f MiB%s\n", changes,
                seconds, static_cast<unsigned long long>(reg::detail::parseCount() - readsBefore),
                static_cast<double>(usage.ru_maxrss) / 1024.0, failed ? " (changes failed)" : "");
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
