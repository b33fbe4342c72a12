// The library's entry points: its loading, its class object, unloading, and self-registration.
#include <string>
#include <vector>

#include "classes.h"
#include "platform/com_server.h"
#include "platform/displays.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sched_sheet.h"

namespace registry = platform::registry;

namespace taskclock {

namespace {

struct InterfaceEntry {
    com::Guid iid;
    const char* name;
};

constexpr InterfaceEntry kInterfaces[] = {
    {_Schedule::iid, "_Schedule"},
    {_Job::iid, "_Job"},
    {_Triggers::iid, "_Triggers"},
    {_Trigger::iid, "_Trigger"},
};

// The marshaller of automation interfaces, which every dual interface names.
constexpr std::string_view kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";
// The component category of automation objects.
constexpr std::string_view kAutomationCategory = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";
constexpr std::string_view kThreadingModel = "Apartment";

std::string classKey() {
    return "CLSID\\" + com::toString(kScheduleClassId);
}
std::string typeLibraryKey() {
    return "TypeLib\\" + com::toString(kLibraryId);
}
std::string interfaceKey(const com::Guid& iid) {
    return "Interface\\" + com::toString(iid);
}

// Creates a key below HKEY_CLASSES_ROOT with its default value (none for an empty text)
// and its named values.
bool writeKey(const std::string& path, std::string_view value,
              std::initializer_list<std::pair<std::string_view, std::string_view>> named = {}) {
    auto key = registry::root(registry::Root::ClassesRoot).create(path, registry::Access::All);
    if (!key || (!value.empty() && key.setString("", value) != registry::Status::Success)) {
        return false;
    }
    for (const auto& [name, data] : named) {
        if (key.setString(name, data) != registry::Status::Success) {
            return false;
        }
    }
    return true;
}

// Deletes a key with everything below it; a key that is not there is fine.
bool deleteKey(const std::string& path) {
    auto status = registry::root(registry::Root::ClassesRoot).deleteTree(path);
    return status == registry::Status::Success || status == registry::Status::FileNotFound;
}

bool registerTypeLibrary(const std::string& library, const std::string& folder) {
    std::string version = typeLibraryKey() + "\\" + std::string(kLibraryVersion);
    std::string libraryId = com::toString(kLibraryId);
    bool ok = writeKey(version, kLibraryHelpString) && writeKey(version + "\\0\\win32", library) &&
              writeKey(version + "\\FLAGS", "0") && writeKey(version + "\\HELPDIR", folder);
    for (const auto& entry : kInterfaces) {
        std::string key = interfaceKey(entry.iid);
        ok = ok && writeKey(key, entry.name) &&
             writeKey(key + "\\ProxyStubClsid", kAutomationMarshaller) &&
             writeKey(key + "\\ProxyStubClsid32", kAutomationMarshaller) &&
             writeKey(key + "\\TypeLib", libraryId, {{"Version", kLibraryVersion}});
    }
    return ok;
}

bool registerClass(const std::string& library) {
    std::string key = classKey();
    std::string clsid = com::toString(kScheduleClassId);
    return writeKey(std::string(kProgId), kProgId) &&
           writeKey(std::string(kProgId) + "\\CLSID", clsid) && writeKey(key, kProgId) &&
           writeKey(key + "\\InprocServer32", library, {{"ThreadingModel", kThreadingModel}}) &&
           writeKey(key + "\\ProgID", kProgId) && writeKey(key + "\\VERSION", kLibraryVersion) &&
           writeKey(key + "\\TypeLib", com::toString(kLibraryId)) &&
           writeKey(key + "\\Programmable", "") &&
           writeKey(key + "\\Implemented Categories\\" + std::string(kAutomationCategory), "");
}

// Removes the library's version of the type library, and the library's key when no other
// version is left.
bool unregisterTypeLibrary() {
    bool ok = deleteKey(typeLibraryKey() + "\\" + std::string(kLibraryVersion));
    auto rest = registry::root(registry::Root::ClassesRoot).open(typeLibraryKey());
    if (rest && rest.subKeyNames().empty()) {
        ok = deleteKey(typeLibraryKey()) && ok;
    }
    for (const auto& entry : kInterfaces) {
        ok = deleteKey(interfaceKey(entry.iid)) && ok;
    }
    return ok;
}

HResult makeSchedule(com::Ptr<com::Unknown>& object) {
    com::Ptr<sched::Scheduler> service;
    if (HResult r = sched::connectLocal(service); com::failed(r)) {
        return r;
    }
    com::Ptr<_Schedule> schedule;
    if (HResult r = createSchedule(std::move(service), schedule); com::failed(r)) {
        return r;
    }
    object = schedule;
    return com::hr::ok;
}

}  // namespace

}  // namespace taskclock

using taskclock::HResult;
namespace com = platform::com;

// The library's loading into a process: the windows it opens show on the display the host
// chose, or on the one it chooses now for a host that did not, and a job's properties show in
// the work item's property sheet.
QV_COM_EXPORT bool DllMain(com::ModuleEvent event) {
    if (event == com::ModuleEvent::Attach) {
        platform::displays::choose();
        platform::sched::registerPropertySheet();
    }
    return true;
}

QV_COM_EXPORT HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                        void** object) {
    if (object == nullptr || clsid == nullptr || iid == nullptr) {
        return com::hr::invalidPointer;
    }
    *object = nullptr;
    if (*clsid != taskclock::kScheduleClassId) {
        return com::hr::classNotAvailable;
    }
    auto factory = com::make<com::FunctionClassFactory>(taskclock::makeSchedule);
    return factory->queryInterface(*iid, object);
}

QV_COM_EXPORT HResult DllCanUnloadNow() {
    return com::canUnloadModule();
}

// Registers the type library with its interfaces, then the class Schedule with its ProgID,
// naming this library's file in the system's path syntax.
QV_COM_EXPORT HResult DllRegisterServer() {
    try {
        std::string library =
            platform::process::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        if (library.empty()) {
            return com::hr::registerClass;
        }
        std::string folder = library.substr(0, library.rfind('\\'));
        if (!taskclock::registerTypeLibrary(library, folder)) {
            return com::hr::registerTypeLibrary;
        }
        return taskclock::registerClass(library) ? com::hr::ok : com::hr::registerClass;
    } catch (const std::exception&) {
        // The machine or its registry cannot be read.
        return com::hr::registerClass;
    }
}

// Removes the class, its ProgID, the interfaces and the type library.
QV_COM_EXPORT HResult DllUnregisterServer() {
    try {
        bool ok = taskclock::deleteKey(taskclock::classKey()) &&
                  taskclock::deleteKey(std::string(taskclock::kProgId));
        bool library = taskclock::unregisterTypeLibrary();
        if (!ok) {
            return com::hr::registerClass;
        }
        return library ? com::hr::ok : com::hr::registerTypeLibrary;
    } catch (const std::exception&) {
        return com::hr::registerClass;
    }
}
