// A machine of its own for one test: a temporary root with machine.ini for the chosen OS
// version and user, made the process's machine (QUORVANE_ROOT) for the fixture's lifetime,
// and removed with everything in it at the end.
//
//     platform::testing::TempMachine m(platform::machine::versions::windows98());
//     m.writeFile("C:\\WINDOWS\\win.ini", "[Windows]\r\nRun=\r\n");
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform::testing {

class TempMachine {
  public:
    // Lays down the drive folders and known folders of the machine, then makes it current.
    explicit TempMachine(const machine::OsVersion& os = machine::versions::windowsXp(),
                         std::string_view userName = "Tester");
    ~TempMachine();
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const machine::Machine& machine() const { return machine::current(); }

    // The host path of a path in the system's syntax; fails the test when it has none.
    std::filesystem::path host(std::string_view windowsPath) const;
    // Writes a file (creating its folders) / reads one back; "" when it cannot be read.
    void writeFile(std::string_view windowsPath, std::string_view bytes) const;
    std::string readFile(std::string_view windowsPath) const;

    // Appends a section to machine.ini and reloads the machine (drives of a test, ...).
    void appendMachineIni(std::string_view text);

  private:
    std::filesystem::path root_;
    std::optional<std::string> previousRoot_;
};

}  // namespace platform::testing
