#include "platform/ui/help_cursor.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/machine.h"
#include "platform/ui/module_resources.h"

namespace platform::ui {

namespace {

// The hand cursor of the help program.
constexpr unsigned kHandCursorId = 106;

// The help program's file in the machine's Windows folder (its name found without case).
std::optional<std::filesystem::path> helpProgram() {
    try {
        const machine::Machine& m = machine::current();
        return m.toHost(m.knownFolder(machine::KnownFolder::Windows) + "\\winhlp32.exe");
    } catch (const machine::MachineError&) {
        return std::nullopt;
    }
}

}  // namespace

Cursor loadHelpHandCursor() {
    static std::mutex mutex;
    static std::weak_ptr<const CursorShape> shared;
    std::lock_guard lock(mutex);
    if (Cursor cursor = shared.lock()) {
        return cursor;
    }
    const auto file = helpProgram();
    if (!file) {
        return nullptr;
    }
    Cursor cursor = loadModuleCursor(*file, kHandCursorId);
    shared = cursor;
    return cursor;
}

}  // namespace platform::ui
