/*
 * Creates objects from class identifiers or registered names. A name is resolved to an identifier,
 * the identifier to a library path through the registry, and the library is loaded once per
 * canonical path and asked for its class factory, which makes the object. Loaded libraries and the
 * entries to be told of process exit live in two process-wide containers under one mutex. Failures
 * come back as result codes, and the output pointer is cleared before the work starts.
 */
#include "platform/com_server.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/machine.h"
#include "platform/registry.h"

namespace platform::com {

HResult FunctionClassFactory::createInstance(Unknown* outer, const Guid& wanted, void** object) {
    if (object == nullptr) {
        return hr::kInvalidPointer;
    }
    *object = nullptr;
    // These factories don't make objects that live inside an outer one.
    if (outer != nullptr) {
        return hr::kNoAggregation;
    }
    Ptr<Unknown> made;
    HResult r = hr::kFail;
    try {
        r = create_(made);
    } catch (const std::bad_alloc&) {
        return hr::kOutOfMemory;
    } catch (const std::exception&) {
        return hr::kFail;  // no exception crosses an interface
    }
    if (failed(r)) {
        return r;
    }
    // A creator that reports success but supplies no object is treated as having run out of
    // memory.
    if (!made) {
        return hr::kOutOfMemory;
    }
    // The query gives the caller its own reference and `made` drops the first one on return, so an
    // object that lacks the interface and has no other owner goes away here.
    return made->queryInterface(wanted, object);
}

HResult FunctionClassFactory::lockServer(bool lock) {
    if (lock) {
        lockModule();
    } else {
        unlockModule();
    }
    return hr::kOk;
}

namespace {
// Guards both libraries() and attachedEntries(); hold it while using either.
std::mutex g_librariesMutex;
// Keyed by the canonical host path.
std::map<std::filesystem::path, std::shared_ptr<Library>>& libraries() {
    // Allocated once and never destroyed, so the map stays usable while the process is shutting
    // down.
    static auto* loaded = new std::map<std::filesystem::path, std::shared_ptr<Library>>();
    return *loaded;
}

// The entries of the loaded libraries that have one, in the order of loading; they are told
// of the process's end.
std::vector<entry::ModuleMain>& attachedEntries() {
    static auto* entries = new std::vector<entry::ModuleMain>();
    return *entries;
}

void detachAtExit() {
    std::vector<entry::ModuleMain> entries;
    {
        std::lock_guard lock(g_librariesMutex);
        // The swap empties the shared list, so no entry is told twice, and the calls below run
        // without the mutex.
        entries.swap(attachedEntries());
    }
    // The library loaded last is told first, so a library hears of the end before those that were
    // loaded ahead of it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        (*it)(ModuleEvent::Detach);
    }
}
}  // namespace

std::shared_ptr<Library> Library::load(const std::filesystem::path& file, HResult& result,
                                       std::string* message) {
    std::error_code ec;
    // Resolves links and relative parts, so two spellings of one file share an entry in the map.
    auto canonical = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(canonical, ec)) {
        result = hr::kModuleNotFound;
        if (message != nullptr) {
            *message = "no such library: " + file.string();
        }
        return nullptr;
    }
    // Held through loading and attaching, so two threads that ask for the same file can't both
    // load it.
    std::lock_guard lock(g_librariesMutex);
    auto& loaded = libraries();
    if (auto it = loaded.find(canonical); it != loaded.end()) {
        result = hr::kOk;
        return it->second;
    }
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from satisfying those of others.
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        result = hr::kErrorInLibrary;
        if (message != nullptr) {
            const char* why = dlerror();
            *message = why != nullptr ? why : "cannot load " + canonical.string();
        }
        return nullptr;
    }
    // The entry is optional; a library without one is simply loaded.
    if (auto main = reinterpret_cast<entry::ModuleMain>(dlsym(handle, entry::kModuleMain))) {
        // A refusal is followed by a detach, so the library can undo a partial start, and then by
        // unloading. Nothing was put in the map, so the next request tries again.
        if (!main(ModuleEvent::Attach)) {
            main(ModuleEvent::Detach);
            dlclose(handle);
            result = hr::kDllInitFailed;
            if (message != nullptr) {
                *message = canonical.string() + " refused to be loaded into this process";
            }
            return nullptr;
        }
        // A static local registers the exit handler once, when the first library with an entry
        // attaches.
        static const bool toldAtExit = std::atexit(detachAtExit) == 0;
        (void)toldAtExit;
        attachedEntries().push_back(main);
    }
    std::shared_ptr<Library> library(new Library(canonical, handle));
    loaded.emplace(canonical, library);
    result = hr::kOk;
    return library;
}

void* Library::symbol(const char* name) const {
    return dlsym(handle_, name);
}

// Libraries stay mapped: objects they made may outlive every reference to the library.
Library::~Library() = default;

// Fetches the class factory through the library's exported function; the result is that function's
// own.
HResult classObjectOf(const Library& library, const Guid& clsid, Ptr<ClassFactory>& factory) {
    auto getClassObject = library.entryPoint<entry::GetClassObject>(entry::kGetClassObject);
    if (getClassObject == nullptr) {
        return hr::kProcedureNotFound;
    }
    return getClassObject(&clsid, &ClassFactory::iid, factory.putVoid());
}

// On failure clsid is all zero. The second pass of the loop exists only for the CurVer
// redirection.
HResult classIdFromProgId(std::string_view progId, Guid& clsid) {
    clsid = Guid{};
    std::string name(progId);
    // A version-independent ProgID may name the current version instead of a class.
    for (int hop = 0; hop < 2; ++hop) {
        // A backslash would make the name a path to a deeper key.
        if (name.empty() || name.find('\\') != std::string::npos || name.size() > 255) {
            return hr::kInvalidClassString;
        }
        auto key = registry::root(registry::Root::ClassesRoot).open(name);
        if (!key) {
            return hr::kInvalidClassString;
        }
        if (auto text = key.open("CLSID").readString("")) {
            if (auto id = parseGuid(*text)) {
                clsid = *id;
                return hr::kOk;
            }
            // A CLSID value that can't be parsed ends the search; CurVer is consulted only when
            // there is no such value.
            return hr::kInvalidClassString;
        }
        auto current = key.open("CurVer").readString("");
        if (!current) {
            return hr::kInvalidClassString;
        }
        // For example, "Demo.App" whose CurVer is "Demo.App.1" leads to a second pass that opens
        // "Demo.App.1". If that has no CLSID either, the loop ends in failure.
        name = *current;
    }
    return hr::kInvalidClassString;
}

HResult serverOf(const Guid& clsid, std::filesystem::path& library) {
    library.clear();
    auto key = registry::root(registry::Root::ClassesRoot)
                   .open("CLSID\\" + toString(clsid) + "\\InprocServer32");
    auto text = key ? key.readString("") : std::nullopt;
    if (!text || text->empty()) {
        return hr::kClassNotRegistered;
    }
    std::string path = *text;
    // Paths may be stored in quotes; both must be there to be removed.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        path = path.substr(1, path.size() - 2);
    }
    try {
        const auto& machine = machine::current();
        // A bare file name is looked for in the system folder. A name with a backslash or a colon
        // is taken as a path already.
        if (path.find('\\') == std::string::npos && path.find(':') == std::string::npos) {
            path = machine.knownFolder(machine::KnownFolder::System) + "\\" + path;
        }
        auto host = machine.toHost(path);
        if (!host) {
            return hr::kModuleNotFound;
        }
        library = *host;
    } catch (const machine::MachineError&) {
        return hr::kModuleNotFound;
    }
    return hr::kOk;
}

HResult createInstance(const Guid& clsid, const Guid& iid, void** object) {
    if (object == nullptr) {
        return hr::kInvalidPointer;
    }
    *object = nullptr;
    std::filesystem::path file;
    if (HResult r = serverOf(clsid, file); failed(r)) {
        return r;
    }
    HResult loaded = hr::kFail;
    auto library = Library::load(file, loaded);
    if (!library) {
        return loaded;
    }
    Ptr<ClassFactory> factory;
    if (HResult r = classObjectOf(*library, clsid, factory); failed(r)) {
        return r;
    }
    // Covers a library that reports success without supplying a factory.
    if (!factory) {
        return hr::kClassNotAvailable;
    }
    return factory->createInstance(nullptr, iid, object);
}

HResult createInstance(std::string_view progId, const Guid& iid, void** object) {
    if (object == nullptr) {
        return hr::kInvalidPointer;
    }
    *object = nullptr;
    Guid clsid;
    if (HResult r = classIdFromProgId(progId, clsid); failed(r)) {
        return r;
    }
    return createInstance(clsid, iid, object);
}

}  // namespace platform::com
