// The library's class object and whether it may be unloaded.
#include <new>

#include "doredo_rivi_obj.h"
#include "library.h"
#include "platform/com_server.h"

namespace adsentrybho {

namespace {

// Makes CDoredoRiviObj objects; its locks keep the library loaded.
class CDoredoRiviFactory : public com::Implements<com::ClassFactory> {
  public:
    com::HResult createInstance(com::Unknown* outer, const com::Guid& wanted,
                                void** object) override {
        // The out pointer is checked and nulled before the other tests, so a refused call leaves
        // null in it.
        if (object == nullptr) {
            return com::hr::kInvalidPointer;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return com::hr::kNoAggregation;
        }
        auto* made = new (std::nothrow) CDoredoRiviObj();
        if (made == nullptr) {
            return com::hr::kOutOfMemory;
        }
        // queryInterface takes the caller's reference and release drops the one from creation. If
        // the interface is not supported, that release destroys the object.
        const com::HResult r = made->queryInterface(wanted, object);
        made->release();
        return r;
    }
    // Locks share one counter with the live objects, so each lock needs its own unlock before the
    // count can reach zero.
    com::HResult lockServer(bool lock) override {
        if (lock) {
            g_lockCount.fetch_add(1);
        } else {
            g_lockCount.fetch_sub(1);
        }
        return com::hr::kOk;
    }
};

}  // namespace

}  // namespace adsentrybho

namespace com = platform::com;

QV_COM_EXPORT com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                             void** object) {
    if (object == nullptr || clsid == nullptr || iid == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (*clsid != adsentrybho::kClassId) {
        return com::hr::kClassNotAvailable;
    }
    // The temporary pointer holds the factory until the call returns; after that only the
    // reference handed to the caller keeps it alive.
    return com::make<adsentrybho::CDoredoRiviFactory>()->queryInterface(*iid, object);
}

QV_COM_EXPORT com::HResult DllCanUnloadNow() {
    return adsentrybho::g_lockCount.load() == 0 ? com::hr::kOk : com::hr::kOkFalse;
}
