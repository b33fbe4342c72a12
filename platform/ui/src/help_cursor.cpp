#include "platform/ui_help_cursor.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/machine.h"

namespace platform::ui {

namespace {

// Whether the help program's file is in the machine's Windows folder.
bool helpProgramPresent() {
    try {
        const machine::Machine& m = machine::current();
        const auto file = m.toHost(m.knownFolder(machine::KnownFolder::Windows) + "\\winhlp32.exe");
        std::error_code error;
        return file && std::filesystem::is_regular_file(*file, error);
    } catch (const machine::MachineError&) {
        return false;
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
    if (!helpProgramPresent()) {
        return nullptr;
    }
    auto cursor = std::make_shared<const CursorShape>(
        CursorShape{"winhlp32.exe#106", standardCursor(StandardCursor::Hand)->image, {5, 0}});
    shared = cursor;
    return cursor;
}

}  // namespace platform::ui
