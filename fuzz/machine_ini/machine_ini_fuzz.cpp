// Feeds arbitrary bytes to the machine.ini reader, as the machine.ini of a temporary root.
// A damaged file must give MachineError; nothing may crash, and no drive image that the file
// names (a FIFO, a device) may hold the load up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"

namespace machine = platform::machine;

namespace {

const std::filesystem::path& Root() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qv-fuzz-machine-XXXXXX").string();
        std::filesystem::path made(::mkdtemp(pattern.data()));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Root(), ec);
        });
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(Root() / "machine.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        std::unique_ptr<machine::Machine> m = machine::load(Root());
        for (const machine::Drive& drive : m->drives()) {
            m->toHost(drive.rootPath() + "WINDOWS\\..\\file.txt");
        }
        m->knownFolder(machine::KnownFolder::Startup);
        m->recycleFolder('C');
    } catch (const machine::MachineError&) {
    }
    return 0;
}
