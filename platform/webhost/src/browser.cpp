/*
 * Gives helper objects a browser to talk to and tells their event sinks when it quits. A caller
 * asks the browser for the one connection point it has, connects a sink there and keeps the cookie
 * for disconnecting. Asking to quit only records the wish; the sinks hear of it when the host
 * calls fireQuit.
 */
#include <map>

#include "platform/webhost.h"

namespace platform::webhost {

// The connection point of the browser's events: the sinks connected to it, by cookie.
class Browser::Events : public com::Implements<ConnectionPoint> {
  public:
    com::HResult connectionInterface(com::Guid* id) override {
        if (id == nullptr) {
            return com::hr::kInvalidPointer;
        }
        *id = kBrowserEvents;
        return com::hr::kOk;
    }

    com::HResult advise(com::Unknown* sink, std::uint32_t* cookie) override {
        if (sink == nullptr || cookie == nullptr) {
            return com::hr::kInvalidPointer;
        }
        *cookie = 0;
        // The sink is stored as com::Dispatch, the interface fire() calls, so one that does not
        // offer it is refused here and its cookie stays 0. Accepted sinks get cookies from 1
        // upwards, and disconnecting does not free a number for reuse.
        com::Ptr<com::Dispatch> dispatch;
        if (com::failed(com::Ptr<com::Unknown>(sink).query(dispatch))) {
            return hr::kCannotConnect;
        }
        *cookie = ++lastCookie_;
        sinks_.emplace(*cookie, std::move(dispatch));
        return com::hr::kOk;
    }

    com::HResult unadvise(std::uint32_t cookie) override {
        return sinks_.erase(cookie) == 1 ? com::hr::kOk : hr::kNoConnection;
    }

    // Calls each sink connected when the event began; a sink may disconnect meanwhile.
    void fire(com::DispId id) {
        // A sink may call unadvise from inside invoke, which erases its map entry and would
        // invalidate an iterator standing on it. Walking a copy avoids that.
        std::vector<com::Ptr<com::Dispatch>> sinks;
        for (const auto& [cookie, sink] : sinks_) {
            sinks.push_back(sink);
        }
        for (const com::Ptr<com::Dispatch>& sink : sinks) {
            com::DispParams none;
            // The result is not looked at, so a sink that fails does not keep the others from
            // being called.
            sink->invoke(id, com::invoke_kind::kMethod, &none, nullptr, nullptr, nullptr);
        }
    }

    std::size_t count() const { return sinks_.size(); }

  private:
    std::map<std::uint32_t, com::Ptr<com::Dispatch>> sinks_;
    std::uint32_t lastCookie_ = 0;
};

Browser::Browser(std::string url) : url_(std::move(url)), events_(com::make<Events>()) {}

Browser::~Browser() = default;

com::HResult Browser::locationUrl(com::AutoString* url) {
    if (url == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *url = com::AutoString::fromUtf8(url_);
    return com::hr::kOk;
}

com::HResult Browser::quit() {
    quitRequested_ = true;
    return com::hr::kOk;
}

com::HResult Browser::findConnectionPoint(const com::Guid& iid, ConnectionPoint** point) {
    if (point == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *point = nullptr;
    if (iid != kBrowserEvents) {
        return hr::kNoConnection;
    }
    return com::hand(events_, point);
}

void Browser::fireQuit() {
    events_->fire(event::kOnQuit);
}

std::size_t Browser::connectionCount() const {
    return events_->count();
}

}  // namespace platform::webhost
