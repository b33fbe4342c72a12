// Feeds arbitrary bytes, as the files a user or a browser left, to the anonymous surfer's
// readers and editors of line files: the hub list (AnonPS.txt), the language file of the
// text table, and the browser proxy set and reset on prefs.js and opera6.ini. Nothing may
// crash, read out of bounds or loop, and a set done twice must leave what it did once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "veilproxy/anonymous_hub.h"
#include "veilproxy/browser_proxy.h"
#include "veilproxy/text_table.h"

namespace {

namespace fs = std::filesystem;
namespace machine = platform::machine;

const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";
std::string g_prefs;
std::string g_opera;

void write(const std::string& windowsPath, std::string_view bytes) {
    fs::path host = *machine::current().toHost(windowsPath);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read(const std::string& windowsPath) {
    std::ifstream in(*machine::current().toHost(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "qv-fuzz-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    machine::writeMachineIni(root, machine::versions::windowsXp(), "FUZZ", "Fuzzer");
    ::setenv("QUORVANE_ROOT", root.c_str(), 1);
    machine::reset();
    machine::createStandardFolders(machine::current());
    const std::string appData = machine::current().knownFolder(machine::KnownFolder::AppData);
    g_prefs = appData + "\\Mozilla\\Profiles\\default\\x.slt\\prefs.js";
    g_opera = appData + "\\Opera\\Opera7\\profile\\opera6.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    write(std::string(kFolder) + "\\Block\\AnonPS.txt", bytes);
    for (const std::string& line : veilproxy::ReadHubList(std::string(kFolder) + "\\Block\\AnonPS.txt")) {
        veilproxy::ParseHubLine(line);
    }

    write(veilproxy::LanguageFile(kFolder, "Fuzz"), bytes);
    veilproxy::CTextTable table;
    table.Apply(kFolder, "Fuzz");

    write(g_prefs, bytes);
    write(g_opera, bytes);
    veilproxy::SetMozillaProxy("127.0.0.1", 8100);
    veilproxy::SetOperaProxy("127.0.0.1", 8100);
    const std::string prefsOnce = read(g_prefs);
    const std::string operaOnce = read(g_opera);
    veilproxy::SetMozillaProxy("127.0.0.1", 8100);
    veilproxy::SetOperaProxy("127.0.0.1", 8100);
    if (read(g_prefs) != prefsOnce || read(g_opera) != operaOnce) {
        __builtin_trap();
    }
    veilproxy::ResetMozillaProxy();
    veilproxy::ResetOperaProxy();
    return 0;
}
