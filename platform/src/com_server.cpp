#include "platform/com_server.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace platform::com {

HResult FunctionClassFactory::createInstance(Unknown* outer, const Guid& iid, void** object) {
    if (object == nullptr) {
        return hr::invalidPointer;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return hr::noAggregation;
    }
    Ptr<Unknown> made;
    HResult r = create_(made);
    if (failed(r)) {
        return r;
    }
    if (!made) {
        return hr::outOfMemory;
    }
    return made->queryInterface(iid, object);
}

HResult FunctionClassFactory::lockServer(bool lock) {
    if (lock) {
        lockModule();
    } else {
        unlockModule();
    }
    return hr::ok;
}

std::filesystem::path modulePath(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

namespace {
std::mutex g_librariesMutex;
// Keyed by the canonical host path.
std::map<std::filesystem::path, std::shared_ptr<Library>>& libraries() {
    static auto* loaded = new std::map<std::filesystem::path, std::shared_ptr<Library>>();
    return *loaded;
}
}  // namespace

std::shared_ptr<Library> Library::load(const std::filesystem::path& file, HResult& result,
                                       std::string* message) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(canonical, ec)) {
        result = hr::moduleNotFound;
        if (message != nullptr) {
            *message = "no such library: " + file.string();
        }
        return nullptr;
    }
    std::lock_guard lock(g_librariesMutex);
    auto& loaded = libraries();
    if (auto it = loaded.find(canonical); it != loaded.end()) {
        result = hr::ok;
        return it->second;
    }
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        result = hr::errorInLibrary;
        if (message != nullptr) {
            const char* why = dlerror();
            *message = why != nullptr ? why : "cannot load " + canonical.string();
        }
        return nullptr;
    }
    std::shared_ptr<Library> library(new Library(canonical, handle));
    loaded.emplace(canonical, library);
    result = hr::ok;
    return library;
}

void* Library::symbol(const char* name) const {
    return dlsym(handle_, name);
}

// Libraries stay mapped: objects they made may outlive every reference to the library.
Library::~Library() = default;

HResult classObjectOf(const Library& library, const Guid& clsid, Ptr<ClassFactory>& factory) {
    auto getClassObject = library.entryPoint<entry::GetClassObject>(entry::getClassObject);
    if (getClassObject == nullptr) {
        return hr::procedureNotFound;
    }
    return getClassObject(&clsid, &ClassFactory::iid, factory.putVoid());
}

}  // namespace platform::com
