#include "class_factory.h"

#include <new>

#include "shred_context_menu.h"
#include "wipewellmenu/wipewellmenu.h"

namespace wipewellmenu {

std::atomic<std::int32_t> LiveObjectCount{0};

namespace {

// Makes a new T and hands out its interface `iid` (the object goes when that is refused);
// E_OUTOFMEMORY when it cannot be made.
template <class T>
com::HResult MakeAndQuery(const com::Guid& iid, void** object) {
    auto* made = new (std::nothrow) T();
    if (made == nullptr) {
        return com::hr::kOutOfMemory;
    }
    const com::HResult result = made->queryInterface(iid, object);
    made->release();
    return result;
}

}  // namespace

com::HResult CShredMenuClassFactory::queryInterface(const com::Guid& wanted, void** object) {
    if (object == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (wanted != com::Unknown::iid && wanted != com::ClassFactory::iid) {
        return com::hr::kNoInterface;
    }
    *object = static_cast<com::ClassFactory*>(this);
    addRef();
    return com::hr::kOk;
}

std::uint32_t CShredMenuClassFactory::addRef() {
    return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t CShredMenuClassFactory::release() {
    const std::uint32_t left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

com::HResult CShredMenuClassFactory::createInstance(com::Unknown* outer, const com::Guid& wanted,
                                                    void** object) {
    if (object == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return com::hr::kNoAggregation;
    }
    return MakeAndQuery<CShredContextMenu>(wanted, object);
}

com::HResult CShredMenuClassFactory::lockServer(bool) {
    return com::hr::kOk;
}

com::HResult GetClassObject(const com::Guid& clsid, const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (clsid != kClassId) {
        return com::hr::kClassNotAvailable;
    }
    return MakeAndQuery<CShredMenuClassFactory>(iid, object);
}

}  // namespace wipewellmenu
