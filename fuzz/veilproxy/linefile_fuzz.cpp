// Feeds arbitrary bytes, as the files a user or a browser left, to the anonymous surfer's
// readers and editors of line files: the hub list (AnonPS.txt), the language file of the
// text table, and the browser proxy set and reset on prefs.js and opera6.ini. Nothing may
// crash, read out of bounds or loop, and a set done twice must leave what it did once.
//
// The first byte of an input chooses the file (its value modulo 4: hub list, language file,
// prefs.js, opera6.ini), the rest is the file's content; each input writes and edits that one
// file. The machine root lies in memory (/dev/shm where there is one), so what the editors
// write and flush costs no disk.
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

constexpr const char* kFolder = "C:\\S";
fs::path g_root;
std::string g_hubs;
std::string g_prefs;
std::string g_opera;

void Write(const std::string& windowsPath, std::string_view bytes) {
    fs::path host = *machine::current().toHost(windowsPath);
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& windowsPath) {
    std::ifstream in(*machine::current().toHost(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A browser's proxy set on `bytes` as its file: done twice it must leave what it did once;
// then the reset.
void SetTwiceThenReset(const std::string& file, std::string_view bytes,
                       bool (*set)(std::string_view, int), bool (*reset)()) {
    Write(file, bytes);
    set("127.0.0.1", 8100);
    const std::string once = Read(file);
    set("127.0.0.1", 8100);
    if (Read(file) != once) {
        __builtin_trap();
    }
    reset();
}

void MakeFolderOf(const std::string& windowsPath) {
    fs::create_directories(machine::current().toHost(windowsPath)->parent_path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    const fs::path memory = "/dev/shm";
    const fs::path base = fs::is_directory(memory, ec) ? memory : fs::temp_directory_path();
    std::string pattern = (base / "qv-fuzz-XXXXXX").string();
    g_root = ::mkdtemp(pattern.data());
    // Memory is given back when the run ends.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_root, ignored);
    });
    machine::writeMachineIni(g_root, machine::versions::windowsXp(), "FUZZ", "Fuzzer");
    ::setenv("QUORVANE_ROOT", g_root.c_str(), 1);
    machine::reset();
    machine::createStandardFolders(machine::current());
    const std::string appData = machine::current().knownFolder(machine::KnownFolder::AppData);
    g_hubs = std::string(kFolder) + "\\Block\\AnonPS.txt";
    g_prefs = appData + "\\Mozilla\\Profiles\\default\\x.slt\\prefs.js";
    g_opera = appData + "\\Opera\\Opera7\\profile\\opera6.ini";
    for (const std::string& file :
         {g_hubs, veilproxy::LanguageFile(kFolder, "Fuzz"), g_prefs, g_opera}) {
        MakeFolderOf(file);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            Write(g_hubs, bytes);
            for (const std::string& line : veilproxy::ReadHubList(g_hubs)) {
                veilproxy::ParseHubLine(line);
            }
            break;
        case 1: {
            Write(veilproxy::LanguageFile(kFolder, "Fuzz"), bytes);
            veilproxy::CTextTable table;
            table.Apply(kFolder, "Fuzz");
            break;
        }
        case 2:
            SetTwiceThenReset(g_prefs, bytes, veilproxy::SetMozillaProxy,
                              veilproxy::ResetMozillaProxy);
            break;
        default:
            SetTwiceThenReset(g_opera, bytes, veilproxy::SetOperaProxy,
                              veilproxy::ResetOperaProxy);
            break;
    }
    return 0;
}
