// Which system library exports which function on which release of the desktop system.
#include "platform/system_library.h"

#include <mutex>
#include <utility>

#include "platform/text.h"

namespace platform::machine {

namespace {

// The 9x release with the given version and build or a later one.
bool nineXFrom(const OsVersion& os, std::uint32_t major, std::uint32_t minor,
               std::uint32_t build) {
    if (os.isNtFamily()) {
        return false;
    }
    if (os.major != major) {
        return os.major > major;
    }
    if (os.minor != minor) {
        return os.minor > minor;
    }
    return os.build >= build;
}

// The NT release with the given version or a later one.
bool ntFrom(const OsVersion& os, std::uint32_t major, std::uint32_t minor) {
    return os.isNtFamily() && (os.major > major || (os.major == major && os.minor >= minor));
}

struct Export {
    std::string_view library;
    std::string_view function;
    bool (*present)(const OsVersion& os);
};

constexpr Export kExports[] = {
    {"kernel32.dll", "GetDiskFreeSpaceA", [](const OsVersion&) { return true; }},
    // Came with Windows 95 OSR2 (4.00.1111) and NT 4.
    {"kernel32.dll", "GetDiskFreeSpaceExA",
     [](const OsVersion& os) { return nineXFrom(os, 4, 0, 1111) || ntFrom(os, 4, 0); }},
    // NT from Windows 2000 on; never on the 9x family.
    {"kernel32.dll", "SetFilePointerEx", [](const OsVersion& os) { return ntFrom(os, 5, 0); }},
};

std::mutex g_faultMutex;
LibraryFaultHook g_fault;

bool injected(std::string_view library, std::string_view function) {
    LibraryFaultHook fault;
    {
        std::lock_guard lock(g_faultMutex);
        fault = g_fault;
    }
    return fault && fault(library, function);
}

}  // namespace

std::optional<SystemLibrary> SystemLibrary::load(std::string_view name) {
    std::string full = text::toLower(name);
    if (!text::endsWithNoCase(full, ".dll")) {
        full += ".dll";
    }
    bool known = false;
    for (const Export& e : kExports) {
        known = known || e.library == full;
    }
    if (!known || injected(full, {})) {
        return std::nullopt;
    }
    return SystemLibrary(std::move(full), current().osVersion());
}

bool SystemLibrary::exports(std::string_view function) const {
    for (const Export& e : kExports) {
        if (e.library == name_ && e.function == function) {
            return e.present(os_) && !injected(name_, function);
        }
    }
    return false;
}

ScopedLibraryFault::ScopedLibraryFault(LibraryFaultHook hook) {
    std::lock_guard lock(g_faultMutex);
    previous_ = std::exchange(g_fault, std::move(hook));
}

ScopedLibraryFault::~ScopedLibraryFault() {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(previous_);
}

}  // namespace platform::machine
