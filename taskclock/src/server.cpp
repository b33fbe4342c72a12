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

std::string ClassKey() {
    return "CLSID\\" + com::toString(kScheduleClassId);
}
std::string TypeLibraryKey() {
    return "TypeLib\\" + com::toString(kLibraryId);
}
std::string InterfaceKey(const com::Guid& iid) {
    return "Interface\\" + com::toString(iid);
}

// Creates a key below HKEY_CLASSES_ROOT with its default value (none for an empty text)
// and its named values.
bool WriteKey(const std::string& path, std::string_view value,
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
bool DeleteKey(const std::string& path) {
    auto status = registry::root(registry::Root::ClassesRoot).deleteTree(path);
    return status == registry::Status::Success || status == registry::Status::FileNotFound;
}

bool RegisterTypeLibrary(const std::string& library, const std::string& folder) {
    std::string version = TypeLibraryKey() + "\\" + std::string(kLibraryVersion);
    std::string libraryId = com::toString(kLibraryId);
    bool ok = WriteKey(version, kLibraryHelpString) && WriteKey(version + "\\0\\win32", library) &&
              WriteKey(version + "\\FLAGS", "0") && WriteKey(version + "\\HELPDIR", folder);
    for (const auto& entry : kInterfaces) {
        std::string key = InterfaceKey(entry.iid);
        ok = ok && WriteKey(key, entry.name) &&
             WriteKey(key + "\\ProxyStubClsid", kAutomationMarshaller) &&
             WriteKey(key + "\\ProxyStubClsid32", kAutomationMarshaller) &&
             WriteKey(key + "\\TypeLib", libraryId, {{"Version", kLibraryVersion}});
    }
    return ok;
}

bool RegisterClass(const std::string& library) {
    std::string key = ClassKey();
    std::string clsid = com::toString(kScheduleClassId);
    return WriteKey(std::string(kProgId), kProgId) &&
           WriteKey(std::string(kProgId) + "\\CLSID", clsid) && WriteKey(key, kProgId) &&
           WriteKey(key + "\\InprocServer32", library, {{"ThreadingModel", kThreadingModel}}) &&
           WriteKey(key + "\\ProgID", kProgId) && WriteKey(key + "\\VERSION", kLibraryVersion) &&
           WriteKey(key + "\\TypeLib", com::toString(kLibraryId)) &&
           WriteKey(key + "\\Programmable", "") &&
           WriteKey(key + "\\Implemented Categories\\" + std::string(kAutomationCategory), "");
}

// Removes the library's version of the type library, and the library's key when no other
// version is left.
bool UnregisterTypeLibrary() {
    bool ok = DeleteKey(TypeLibraryKey() + "\\" + std::string(kLibraryVersion));
    auto rest = registry::root(registry::Root::ClassesRoot).open(TypeLibraryKey());
    if (rest && rest.subKeyNames().empty()) {
        ok = DeleteKey(TypeLibraryKey()) && ok;
    }
    for (const auto& entry : kInterfaces) {
        ok = DeleteKey(InterfaceKey(entry.iid)) && ok;
    }
    return ok;
}

HResult MakeSchedule(com::Ptr<com::Unknown>& object) {
    com::Ptr<sched::Scheduler> service;
    if (HResult r = sched::connectLocal(service); com::failed(r)) {
        return r;
    }
    com::Ptr<_Schedule> schedule;
    if (HResult r = CreateSchedule(std::move(service), schedule); com::failed(r)) {
        return r;
    }
    object = schedule;
    return com::hr::kOk;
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
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (*clsid != taskclock::kScheduleClassId) {
        return com::hr::kClassNotAvailable;
    }
    auto factory = com::make<com::FunctionClassFactory>(taskclock::MakeSchedule);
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
            return com::hr::kRegisterClass;
        }
        std::string folder = library.substr(0, library.rfind('\\'));
        if (!taskclock::RegisterTypeLibrary(library, folder)) {
            return com::hr::kRegisterTypeLibrary;
        }
        return taskclock::RegisterClass(library) ? com::hr::kOk : com::hr::kRegisterClass;
    } catch (const std::exception&) {
        // The machine or its registry cannot be read.
        return com::hr::kRegisterClass;
    }
}

// Removes the class, its ProgID, the interfaces and the type library.
QV_COM_EXPORT HResult DllUnregisterServer() {
    try {
        bool ok = taskclock::DeleteKey(taskclock::ClassKey()) &&
                  taskclock::DeleteKey(std::string(taskclock::kProgId));
        bool library = taskclock::UnregisterTypeLibrary();
        if (!ok) {
            return com::hr::kRegisterClass;
        }
        return library ? com::hr::kOk : com::hr::kRegisterTypeLibrary;
    } catch (const std::exception&) {
        return com::hr::kRegisterClass;
    }
}
