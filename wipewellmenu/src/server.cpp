// The library's entry points: its loading, its class objects, unloading, and registration.
#include <exception>

#include "class_factory.h"
#include "live_objects.h"
#include "platform/com_server.h"
#include "platform/displays.h"
#include "platform/process.h"
#include "registration.h"

namespace com = platform::com;

// The library's loading into a process: the windows it opens show on the display the host
// chose, or on the one it chooses now for a host that did not.
QV_COM_EXPORT bool DllMain(com::ModuleEvent event) {
    if (event == com::ModuleEvent::Attach) {
        platform::displays::choose();
    }
    return true;
}

QV_COM_EXPORT com::HResult DllCanUnloadNow() {
    return wipewellmenu::LiveObjectCount.load(std::memory_order_acquire) == 0 ? com::hr::kOk
                                                                               : com::hr::kOkFalse;
}

QV_COM_EXPORT com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                             void** object) {
    if (clsid == nullptr || iid == nullptr || object == nullptr) {
        if (object != nullptr) {
            *object = nullptr;
        }
        return com::hr::kInvalidPointer;
    }
    return wipewellmenu::GetClassObject(*clsid, *iid, object);
}

QV_COM_EXPORT com::HResult DllRegisterServer() {
    try {
        const std::string library =
            platform::process::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        if (library.empty()) {
            return com::hr::kRegisterClass;
        }
        return wipewellmenu::RegisterServer(library);
    } catch (const std::exception&) {
        return com::hr::kRegisterClass;
    }
}

QV_COM_EXPORT com::HResult DllUnregisterServer() {
    try {
        return wipewellmenu::UnregisterServer();
    } catch (const std::exception&) {
        return com::hr::kRegisterClass;
    }
}
