#include "platform/testing/browser_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "platform/registry.h"

namespace platform::testing {

namespace {

namespace reg = platform::registry;

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putText(std::vector<std::uint8_t>& out, std::string_view text) {
    putLe32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void writeMachineFile(const std::string& windowsPath, std::string_view bytes) {
    auto host = machine::current().toHost(windowsPath);
    ASSERT_TRUE(host.has_value()) << windowsPath;
    std::filesystem::create_directories(host->parent_path());
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string applicationData() {
    return machine::current().knownFolder(machine::KnownFolder::AppData);
}

}  // namespace

void writeInternetSettings(bool proxyEnable, std::string_view proxyServer) {
    reg::Key key = reg::root(reg::Root::CurrentUser).create(kInternetSettingsKey);
    ASSERT_TRUE(key.isOpen());
    key.setDword("ProxyEnable", proxyEnable ? 1 : 0);
    key.setString("ProxyServer", proxyServer);
}

std::vector<std::uint8_t> connectionRecord(std::uint32_t flags, std::string_view server,
                                           std::string_view bypass,
                                           std::string_view autoConfig) {
    std::vector<std::uint8_t> record;
    putLe32(record, 0x3C);  // version
    putLe32(record, 7);     // change counter
    putLe32(record, flags);
    putText(record, server);
    putText(record, bypass);
    putText(record, autoConfig);
    // Detection flags and the last detected addresses, kept by the system.
    record.insert(record.end(), 32, 0);
    return record;
}

void writeConnectionRecord(std::string_view name, const std::vector<std::uint8_t>& record) {
    reg::Key key = reg::root(reg::Root::CurrentUser).create(kConnectionsKey);
    ASSERT_TRUE(key.isOpen());
    key.setValue(name, reg::ValueType::Binary,
                 std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
}

std::vector<std::uint8_t> readConnectionRecord(std::string_view name) {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kConnectionsKey);
    std::vector<std::uint8_t> data(4096);
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    reg::ValueType type{};
    if (!key.isOpen() || key.queryValue(name, &type, data.data(), &size) != reg::Status::Success ||
        type != reg::ValueType::Binary) {
        return {};
    }
    data.resize(size);
    return data;
}

std::string addMozillaProfile(std::string_view profile, std::string_view salt,
                              std::string_view prefs, std::string_view userJs) {
    const std::string folder = applicationData() + "\\Mozilla\\Profiles\\" + std::string(profile) +
                               "\\" + std::string(salt);
    writeMachineFile(folder + "\\prefs.js", prefs);
    if (!userJs.empty()) {
        writeMachineFile(folder + "\\user.js", userJs);
    }
    return folder + "\\prefs.js";
}

void installMozilla(std::string_view product) {
    reg::Key key = reg::root(reg::Root::CurrentUser)
                       .create("Software\\Mozilla\\" + std::string(product) + "\\Main");
    ASSERT_TRUE(key.isOpen());
    key.setString("Install Directory", "C:\\Program Files\\mozilla.org\\Mozilla");
}

std::string addMozillaProfileIn(std::string_view saltFolder, std::string_view prefs,
                                std::string_view userJs) {
    const std::string folder(saltFolder);
    writeMachineFile(folder + "\\prefs.js", prefs);
    if (!userJs.empty()) {
        writeMachineFile(folder + "\\user.js", userJs);
    }
    return folder + "\\prefs.js";
}

void writeMozillaRegistry(const std::vector<RegisteredProfile>& profiles) {
    // The file's magic, version and root offset, then the nodes.
    std::string bytes("\x76\x44\x64\x41\x01\x00\x02\x00", 8);
    bytes.append(8, '\0');
    bytes.append("Common", 7);
    bytes.append("Profiles", 9);
    for (const RegisteredProfile& p : profiles) {
        bytes.append(p.name).push_back('\0');
        bytes.append("directory", 10);
        bytes.append(p.folder).push_back('\0');
        bytes.append("NCHavePREGInfo", 15);
        bytes.append("no", 3);
    }
    writeMachineFile(applicationData() + "\\Mozilla\\registry.dat", bytes);
}

std::string installOpera6(std::string_view programFolder, std::string_view ini) {
    const std::string folder(programFolder);
    writeMachineFile(folder + "\\Opera.exe", "MZ");
    writeMachineFile(folder + "\\opera6.ini", ini);
    reg::Key key = reg::root(reg::Root::CurrentUser).create("Software\\Opera Software");
    EXPECT_TRUE(key.isOpen());
    key.setString("Last CommandLine", folder + "\\Opera.exe");
    return folder + "\\opera6.ini";
}

void installOpera7(std::string_view programFolder, std::string_view defaults) {
    const std::string folder(programFolder);
    writeMachineFile(folder + "\\Opera.exe", "MZ");
    writeMachineFile(folder + "\\OperaDef6.ini", defaults);
    reg::Key key = reg::root(reg::Root::CurrentUser).create("Software\\Opera Software");
    ASSERT_TRUE(key.isOpen());
    key.setString("Last Directory2", folder);
}

std::string addOperaProfile(std::string_view folder, std::string_view ini) {
    const std::string path =
        applicationData() + "\\Opera\\" + std::string(folder) + "\\profile\\opera6.ini";
    writeMachineFile(path, ini);
    return path;
}

std::string readMachineFile(std::string_view windowsPath) {
    auto host = machine::current().toHost(windowsPath);
    if (!host) {
        return {};
    }
    std::ifstream in(*host, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace platform::testing
