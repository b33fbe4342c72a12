#include "platform/testing/temp_machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::testing {

TempMachine::TempMachine(const machine::OsVersion& os, std::string_view userName) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-machine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary machine root in " + pattern);
    }
    root_ = pattern;
    if (const char* previous = std::getenv("QUORVANE_ROOT")) {
        previousRoot_ = previous;
    }
    if (auto ec = machine::writeMachineIni(root_, os, "QVTEST", userName)) {
        throw std::runtime_error("cannot write machine.ini: " + ec.message());
    }
    ::setenv("QUORVANE_ROOT", root_.c_str(), 1);
    machine::reset();
    machine::createStandardFolders(machine::current());
}

TempMachine::~TempMachine() {
    if (previousRoot_) {
        ::setenv("QUORVANE_ROOT", previousRoot_->c_str(), 1);
    } else {
        ::unsetenv("QUORVANE_ROOT");
    }
    machine::reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempMachine::host(std::string_view windowsPath) const {
    std::optional<std::filesystem::path> host = machine::current().toHost(windowsPath);
    if (!host) {
        ADD_FAILURE() << "no host path for " << windowsPath;
        return root_ / "unmapped";
    }
    return *host;
}

void TempMachine::writeFile(std::string_view windowsPath, std::string_view bytes) const {
    std::filesystem::path path = host(windowsPath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::string TempMachine::readFile(std::string_view windowsPath) const {
    std::ifstream in(host(windowsPath), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempMachine::appendMachineIni(std::string_view text) {
    std::ofstream out(root_ / "machine.ini", std::ios::binary | std::ios::app);
    out << "\n" << text << "\n";
    out.close();
    machine::reset();
    machine::createStandardFolders(machine::current());
}

}  // namespace platform::testing
