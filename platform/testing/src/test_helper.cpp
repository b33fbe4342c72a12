// A second process for the platform tests. Usage: platform_test_helper <command> <args...>
//
//   reg-write <folder> <user> <prefix> <count>
//       writes the DWORD values <prefix>0 .. <prefix><count-1> under HKCU\Software\Shared
//   report [anything...]
//       writes what it was started with to the file named by QV_REPORT_FILE, one item a line
//       (tail=, arg=, cwd=, root=, scale=, cmdvar=, module=, and systemModule= on a machine
//       named by QUORVANE_ROOT), and exits with QV_EXIT_CODE
//   sleep <milliseconds>
//   mutex <folder> <name> <ready file> <go file> <release 0|1>
//       creates the named mutex initially owned (exit code 3 when it existed), creates the
//       ready file, waits for the go file, then releases the mutex or ends owning it
//   counter <file> <count>
//       raises the shared counter in <file> <count> times
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"

namespace {

int registryWrite(char** argv) {
    namespace reg = platform::registry;
    reg::Store store(argv[0], argv[1]);
    std::string prefix = argv[2];
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        reg::Key key = store.root(reg::Root::CurrentUser).create("Software\\Shared");
        if (!key) {
            std::fprintf(stderr, "create failed: %u\n", reg::code(key.status()));
            return 1;
        }
        reg::Status s = key.setDword(prefix + std::to_string(i), static_cast<std::uint32_t>(i));
        if (s != reg::Status::Success) {
            std::fprintf(stderr, "write failed: %u\n", reg::code(s));
            return 1;
        }
    }
    return 0;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "-" : value;
}

int report(int argc, char** argv) {
    std::ofstream out(variable("QV_REPORT_FILE"), std::ios::binary);
    out << "tail=" << platform::process::commandLineTail() << '\n';
    for (int i = 1; i < argc; ++i) {
        out << "arg=" << argv[i] << '\n';
    }
    out << "cwd=" << std::filesystem::current_path().string() << '\n';
    out << "root=" << variable("QUORVANE_ROOT") << '\n';
    out << "scale=" << variable("QUORVANE_TIME_SCALE") << '\n';
    out << "cmdvar=" << variable("QUORVANE_COMMAND_LINE") << '\n';
    out << "module=" << platform::process::hostModulePath().string() << '\n';
    if (std::getenv("QUORVANE_ROOT") != nullptr) {
        out << "systemModule=" << platform::process::modulePath() << '\n';
    }
    out.close();
    return std::atoi(variable("QV_EXIT_CODE").c_str());
}

int mutexOwner(char** argv) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool existed = false;
    platform::sync::NamedMutex mutex =
        platform::sync::NamedMutex::createIn(argv[0], argv[1], true, &existed, ec);
    if (!mutex) {
        std::fprintf(stderr, "mutex: %s\n", ec.message().c_str());
        return 1;
    }
    if (existed) {
        return 3;
    }
    std::ofstream(argv[2]).close();
    while (!fs::exists(argv[3])) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (std::string_view(argv[4]) == "1") {
        mutex.release();
        return 0;
    }
    std::_Exit(0);  // ends without releasing
}

int counterRaise(char** argv) {
    std::error_code ec;
    platform::sync::SharedCounter counter = platform::sync::SharedCounter::open(argv[0], ec);
    if (!counter) {
        std::fprintf(stderr, "counter: %s\n", ec.message().c_str());
        return 1;
    }
    for (int i = std::atoi(argv[1]); i > 0; --i) {
        counter.increment();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: platform_test_helper <command> <args...>\n");
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "reg-write" && argc == 6) {
        return registryWrite(argv + 2);
    }
    if (command == "report") {
        return report(argc, argv);
    }
    if (command == "mutex" && argc == 7) {
        return mutexOwner(argv + 2);
    }
    if (command == "counter" && argc == 4) {
        return counterRaise(argv + 2);
    }
    if (command == "sleep" && argc == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    std::fprintf(stderr, "platform_test_helper: unknown command or wrong arguments\n");
    return 2;
}
