// The system libraries of the emulated machine and the functions they export, as the desktop
// system of the machine's OS family and version has them. Programs that ask at run time
// whether a call exists (it came with a later release) ask here.
//
// The table knows the libraries and functions the suite asks about; a library it does not
// know cannot be loaded, and a function it does not list is not exported.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform::machine {

class SystemLibrary {
  public:
    // Loads a library of the current machine by file name ("kernel32.dll"; case ignored, the
    // ".dll" may be left out). Empty when the machine's system has no such library.
    static std::optional<SystemLibrary> load(std::string_view name);

    // The library's name in lower case, with ".dll".
    const std::string& name() const { return name_; }
    // Whether the library exports `function` on the machine's OS version; names compare
    // exactly, as the system's loader compares them.
    bool exports(std::string_view function) const;

  private:
    SystemLibrary(std::string name, OsVersion os) : name_(std::move(name)), os_(std::move(os)) {}

    std::string name_;
    OsVersion os_;
};

// Test injection point: while set, the hook is asked about every load (with an empty
// `function`) and every look-up; true makes it fail as a missing library or function would.
// Restores the previous hook when it goes.
using LibraryFaultHook = std::function<bool(std::string_view library, std::string_view function)>;
class ScopedLibraryFault {
  public:
    explicit ScopedLibraryFault(LibraryFaultHook hook);
    ~ScopedLibraryFault();
    ScopedLibraryFault(const ScopedLibraryFault&) = delete;
    ScopedLibraryFault& operator=(const ScopedLibraryFault&) = delete;

  private:
    LibraryFaultHook previous_;
};

}  // namespace platform::machine
