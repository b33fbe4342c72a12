// quorvane-setup: lays down a machine root (see tools/setup.h), and may then start one of
// the programs it installed on that machine.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/atomic_file.h"
#include "tools/setup.h"

namespace {

void Usage(std::ostream& out) {
    out << "usage: quorvane-setup [--root DIR] [--os 95|98|me|nt4|2000|xp] [--user NAME]\n"
           "                      [--computer NAME] [--data DIR] [--generated DIR]\n"
           "                      [--table FILE] [--targets FILE] [--start PROGRAM]\n"
           "Lays down the machine root ($QUORVANE_ROOT by default): machine.ini (when missing,\n"
           "for the given OS version and user), drive and known folders, and the programs,\n"
           "data and registry values of the install table. Files and values the user changed\n"
           "are kept. With --start, then runs PROGRAM (a path in the system's syntax, such as\n"
           "'<ProgramFiles>\\Quorvane\\Popup Killer\\adsentry.exe') on that machine, in\n"
           "place of the setup tool.\n";
}

// Runs a program of the machine in place of this process, with the machine's root as its
// QUORVANE_ROOT. Returns only when it cannot be started.
int StartProgram(const std::filesystem::path& root, const std::string& program) {
    std::string error;
    const std::filesystem::path host = tools::setup::HostFileOf(root, program, error);
    if (host.empty()) {
        std::cerr << "quorvane-setup: " << program << ": " << error << "\n";
        return 1;
    }
    std::error_code ec;
    const std::filesystem::path absoluteRoot = std::filesystem::absolute(root, ec);
    if (ec || ::setenv("QUORVANE_ROOT", absoluteRoot.c_str(), 1) != 0) {
        std::cerr << "quorvane-setup: cannot set QUORVANE_ROOT\n";
        return 1;
    }
    std::cout.flush();
    std::cerr.flush();
    const std::string file = host.string();
    char* const args[] = {const_cast<char*>(file.c_str()), nullptr};
    ::execv(file.c_str(), args);
    std::cerr << "quorvane-setup: " << file << " cannot be started: " << std::strerror(errno)
              << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    namespace setup = tools::setup;
    setup::Options options;
    options.root = platform::machine::defaultRoot();
    options.dataFolder = QV_DATA_DIR;
    options.generatedFolder = QV_GENERATED_DIR;
    std::string start;
    std::filesystem::path table = QV_INSTALL_TABLE;
    std::filesystem::path targets = QV_TARGETS_FILE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "quorvane-setup: " << arg << ": needs a value\n";
            Usage(std::cerr);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--root") {
            options.root = value;
        } else if (arg == "--data") {
            options.dataFolder = value;
        } else if (arg == "--generated") {
            options.generatedFolder = value;
        } else if (arg == "--start") {
            start = value;
        } else if (arg == "--table") {
            table = value;
        } else if (arg == "--targets") {
            targets = value;
        } else if (arg == "--os") {
            auto os = setup::VersionByName(value);
            if (!os) {
                std::cerr << "quorvane-setup: unknown OS version \"" << value
                          << "\" (95, 98, me, nt4, 2000 or xp)\n";
                return 2;
            }
            options.os = *os;
        } else if (arg == "--user" || arg == "--computer") {
            if (!platform::machine::isValidName(value)) {
                std::cerr << "quorvane-setup: \"" << value << "\" is not a valid name\n";
                return 2;
            }
            (arg == "--user" ? options.userName : options.computerName) = value;
        } else {
            std::cerr << "quorvane-setup: unknown option " << arg << "\n";
            Usage(std::cerr);
            return 2;
        }
    }
    std::string text;
    std::error_code ec;
    if (!platform::readFile(table, text, ec)) {
        std::cerr << "quorvane-setup: " << table.string() << ": cannot be read: " << ec.message()
                  << "\n";
        return 1;
    }
    try {
        options.items = setup::ParseTable(text, table.string());
    } catch (const setup::TableError& e) {
        std::cerr << "quorvane-setup: " << e.what() << "\n";
        return 1;
    }
    options.targets = setup::ReadTargets(targets);
    setup::Report report = setup::Run(options);
    for (const std::string& line : report.lines) {
        (line.rfind("error:", 0) == 0 ? std::cerr : std::cout) << line << "\n";
    }
    if (report.ok && report.changes == 0) {
        std::cout << "nothing to do: the machine is up to date\n";
    }
    if (!report.ok || start.empty()) {
        return report.ok ? 0 : 1;
    }
    return StartProgram(options.root, start);
}
