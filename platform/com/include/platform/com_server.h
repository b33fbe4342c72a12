// Component servers: class factories, the entry points of an in-process server library, and
// loading such a library.
//
// An in-process server is a shared library that exports, with C linkage, the entry points
// named in `entry` below:
//
//     extern "C" com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
//                                               void** object);
//     extern "C" com::HResult DllCanUnloadNow();
//     extern "C" com::HResult DllRegisterServer();
//     extern "C" com::HResult DllUnregisterServer();
//
// A library may also export its own entry for its loading into a process and its unloading:
//
//     extern "C" bool DllMain(com::ModuleEvent event);
//
// Library::load calls it with Attach once the library is mapped; a library that answers false
// refuses the process: it gets Detach at once, is unmapped, and the load fails with
// hr::dllInitFailed. Each library that was loaded gets Detach when the process ends (it returns
// from main or calls exit), in the reverse order of loading.
//
// QV_COM_EXPORT marks them as exported from a library built with hidden symbols.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com.h"

#define QV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::com {

// What a library's own entry is told.
enum class ModuleEvent : int { Detach = 0, Attach = 1 };

struct ClassFactory : Unknown {
    static constexpr Guid iid = makeGuid("{00000001-0000-0000-C000-000000000046}");
    using Base = Unknown;

    // Makes a new object and hands out its interface `iid`. `outer` (aggregation) must be
    // null: no class of this runtime can be aggregated.
    virtual HResult createInstance(Unknown* outer, const Guid& iid, void** object) = 0;
    // Keeps the module loaded while locked.
    virtual HResult lockServer(bool lock) = 0;
};

// A class factory whose objects `create` makes (with one reference, handed to the caller's
// pointer); the object is then asked for the wanted interface.
class FunctionClassFactory : public Implements<ClassFactory> {
  public:
    using Creator = std::function<HResult(Ptr<Unknown>& object)>;
    explicit FunctionClassFactory(Creator create) : create_(std::move(create)) {}

    HResult createInstance(Unknown* outer, const Guid& iid, void** object) override;
    HResult lockServer(bool lock) override;

  private:
    Creator create_;
};

// The names and types of a server library's entry points.
namespace entry {
inline constexpr const char* kGetClassObject = "DllGetClassObject";
inline constexpr const char* kCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kRegisterServer = "DllRegisterServer";
inline constexpr const char* kUnregisterServer = "DllUnregisterServer";
inline constexpr const char* kModuleMain = "DllMain";
using GetClassObject = HResult (*)(const Guid* clsid, const Guid* iid, void** object);
using CanUnloadNow = HResult (*)();
using RegisterServer = HResult (*)();
using UnregisterServer = HResult (*)();
using ModuleMain = bool (*)(ModuleEvent event);
}  // namespace entry

// What a server library answers from DllCanUnloadNow: hr::ok when none of its objects and
// locks are alive, else hr::okFalse.
inline HResult canUnloadModule() {
    return moduleUsage() == 0 ? hr::kOk : hr::kOkFalse;
}

// A shared library loaded into the process. Libraries stay loaded until the process ends
// (objects they made may still be alive anywhere), and loading the same file twice gives
// the same library.
class Library {
  public:
    // Loads the library at the host path `file`. On failure returns null and sets `result`
    // to hr::moduleNotFound (no such file), hr::errorInLibrary (not a loadable library) or
    // hr::dllInitFailed (its entry refused the process), with the loader's message in
    // `message` when given.
    static std::shared_ptr<Library> load(const std::filesystem::path& file, HResult& result,
                                         std::string* message = nullptr);

    const std::filesystem::path& file() const { return file_; }
    // The exported symbol `name`; null when the library has none.
    void* symbol(const char* name) const;
    template <class Fn>
    Fn entryPoint(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

  private:
    Library(std::filesystem::path file, void* handle) : file_(std::move(file)), handle_(handle) {}

    std::filesystem::path file_;
    void* handle_;
};

// Asks a loaded server library for its class object of `clsid`.
HResult classObjectOf(const Library& library, const Guid& clsid, Ptr<ClassFactory>& factory);

// ---- Creation through the registry ----------------------------------------------------
//
// A class is registered under HKEY_CLASSES_ROOT: "CLSID\{clsid}\InprocServer32" names its
// server library in the system's path syntax (a bare file name is looked for in the system
// folder), and a ProgID key names the class in its value "CLSID" (or, for a
// version-independent ProgID without one, the current version's ProgID in "CurVer").

// The class identifier of a ProgID ("TaskScheduler.Schedule"); hr::invalidClassString when
// no class is registered under it.
HResult classIdFromProgId(std::string_view progId, Guid& clsid);
// The host file of a class's server library; hr::classNotRegistered without one.
HResult serverOf(const Guid& clsid, std::filesystem::path& library);
// Loads the class's server library, asks it for its class object and makes an object, handing
// out its interface `iid`. Failures: hr::classNotRegistered, hr::moduleNotFound (the library
// is not there), hr::errorInLibrary (not a loadable library), hr::procedureNotFound (no
// class object entry point), and whatever the library answers.
HResult createInstance(const Guid& clsid, const Guid& iid, void** object);
template <class I>
HResult createInstance(const Guid& clsid, Ptr<I>& object) {
    return createInstance(clsid, I::iid, object.putVoid());
}
// The same for the class a ProgID names.
HResult createInstance(std::string_view progId, const Guid& iid, void** object);
template <class I>
HResult createInstance(std::string_view progId, Ptr<I>& object) {
    return createInstance(progId, I::iid, object.putVoid());
}

}  // namespace platform::com
