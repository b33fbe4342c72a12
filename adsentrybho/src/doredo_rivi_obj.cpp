#include "doredo_rivi_obj.h"

#include "library.h"

namespace adsentrybho {

CDoredoRiviObj::CDoredoRiviObj() {
    g_lockCount.fetch_add(1);
}

CDoredoRiviObj::~CDoredoRiviObj() {
    g_lockCount.fetch_sub(1);
}

com::Ptr<webhost::ConnectionPoint> CDoredoRiviObj::eventPoint() const {
    com::Ptr<webhost::ConnectionPointContainer> container;
    com::Ptr<webhost::ConnectionPoint> point;
    if (com::succeeded(m_spWebBrowser2.query(container))) {
        container->findConnectionPoint(webhost::kBrowserEvents, point.put());
    }
    return point;
}

com::HResult CDoredoRiviObj::setSite(com::Unknown* site) {
    if (site == nullptr) {
        return com::hr::ok;
    }
    m_spUnkSite = com::Ptr<com::Unknown>(site);
    if (com::failed(m_spUnkSite.query(m_spWebBrowser2))) {
        return com::hr::ok;
    }
    if (com::Ptr<webhost::ConnectionPoint> point = eventPoint()) {
        point->advise(static_cast<IDoredoRivi*>(this), &m_dwCookie);
    }
    return com::hr::ok;
}

com::HResult CDoredoRiviObj::getSite(const com::Guid& iid, void** site) {
    if (site == nullptr) {
        return com::hr::invalidPointer;
    }
    *site = nullptr;
    if (!m_spUnkSite) {
        return com::hr::fail;
    }
    return m_spUnkSite->queryInterface(iid, site);
}

com::HResult CDoredoRiviObj::typeInfoCount(std::uint32_t* count) {
    if (count == nullptr) {
        return com::hr::invalidPointer;
    }
    *count = 0;
    return com::hr::ok;
}

com::HResult CDoredoRiviObj::typeInfo(std::uint32_t, com::Unknown** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return com::hr::notImplemented;
}

com::HResult CDoredoRiviObj::idsOfNames(const char16_t* const*, std::uint32_t count,
                                        com::DispId* ids) {
    for (std::uint32_t i = 0; ids != nullptr && i < count; ++i) {
        ids[i] = com::dispid::unknown;
    }
    return com::hr::unknownName;
}

com::HResult CDoredoRiviObj::invoke(com::DispId id, std::uint16_t, com::DispParams* params,
                                    com::Variant*, com::ExceptionInfo*, std::uint32_t*) {
    if (params == nullptr) {
        return com::hr::invalidArgument;
    }
    if (id == webhost::event::quit || id == webhost::event::onQuit) {
        if (com::Ptr<webhost::ConnectionPoint> point = eventPoint()) {
            point->unadvise(m_dwCookie);
        }
    }
    return com::hr::ok;
}

}  // namespace adsentrybho
