// quorvane-setup: lays down a machine root (see tools/setup.h).
#include <iostream>
#include <string>

#include "platform/atomic_file.h"
#include "tools/setup.h"

namespace {

void usage(std::ostream& out) {
    out << "usage: quorvane-setup [--root DIR] [--os 95|98|me|nt4|2000|xp] [--user NAME]\n"
           "                      [--computer NAME] [--data DIR] [--table FILE] [--targets FILE]\n"
           "Lays down the machine root ($QUORVANE_ROOT by default): machine.ini (when missing,\n"
           "for the given OS version and user), drive and known folders, and the programs and\n"
           "data of the install table. Files the user changed are kept.\n";
}

}  // namespace

int main(int argc, char** argv) {
    namespace setup = tools::setup;
    setup::Options options;
    options.root = platform::machine::defaultRoot();
    options.dataFolder = QV_DATA_DIR;
    std::filesystem::path table = QV_INSTALL_TABLE;
    std::filesystem::path targets = QV_TARGETS_FILE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "quorvane-setup: " << arg << ": needs a value\n";
            usage(std::cerr);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--root") {
            options.root = value;
        } else if (arg == "--data") {
            options.dataFolder = value;
        } else if (arg == "--table") {
            table = value;
        } else if (arg == "--targets") {
            targets = value;
        } else if (arg == "--os") {
            auto os = setup::versionByName(value);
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
            usage(std::cerr);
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
        options.items = setup::parseTable(text, table.string());
    } catch (const setup::TableError& e) {
        std::cerr << "quorvane-setup: " << e.what() << "\n";
        return 1;
    }
    options.targets = setup::readTargets(targets);
    setup::Report report = setup::run(options);
    for (const std::string& line : report.lines) {
        (line.rfind("error:", 0) == 0 ? std::cerr : std::cout) << line << "\n";
    }
    if (report.ok && report.changes == 0) {
        std::cout << "nothing to do: the machine is up to date\n";
    }
    return report.ok ? 0 : 1;
}
