// A second process for the platform tests. Usage: platform_test_helper <command> <args...>
//
//   reg-write <folder> <user> <prefix> <count>
//       writes the DWORD values <prefix>0 .. <prefix><count-1> under HKCU\Software\Shared
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry.h"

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
    std::fprintf(stderr, "platform_test_helper: unknown command or wrong arguments\n");
    return 2;
}
