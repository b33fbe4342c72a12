// The browser object that hosts give their helper objects, and the loading of the registered
// helper objects.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "platform/webhost.h"

namespace webhost = platform::webhost;
namespace com = platform::com;
namespace reg = platform::registry;

namespace {

// A helper object that keeps its site and connects to the browser's events.
class Sink : public com::Implements<webhost::ObjectWithSite, com::Dispatch> {
  public:
    std::vector<com::DispId> events;
    std::uint32_t cookie = 0;
    // Kept after disconnecting so that a test can use it again. While connected, the sink holds
    // the point and the point holds the sink; the unadvise in invoke breaks that circle.
    com::Ptr<webhost::ConnectionPoint> point;

    com::HResult setSite(com::Unknown* site) override {
        // Taking the site back leaves the connection alone, as this sink disconnects when the
        // event arrives.
        if (site == nullptr) {
            return com::hr::kOk;
        }
        com::Ptr<webhost::ConnectionPointContainer> container;
        com::Ptr<com::Unknown>(site).query(container);
        container->findConnectionPoint(webhost::kBrowserEvents, point.put());
        // The cast picks one of the two interfaces, because both derive from com::Unknown and a
        // direct conversion would be ambiguous.
        return point->advise(static_cast<com::Dispatch*>(this), &cookie);
    }
    com::HResult getSite(const com::Guid&, void**) override { return com::hr::kFail; }
    com::HResult typeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return com::hr::kOk;
    }
    com::HResult typeInfo(std::uint32_t, com::Unknown**) override { return com::hr::kNotImplemented; }
    com::HResult idsOfNames(const char16_t* const*, std::uint32_t, com::DispId*) override {
        return com::hr::kNotImplemented;
    }
    com::HResult invoke(com::DispId id, std::uint16_t, com::DispParams*, com::Variant*,
                        com::ExceptionInfo*, std::uint32_t*) override {
        // Recorded before disconnecting, so the test sees the event from each sink.
        events.push_back(id);
        // Disconnecting while the event runs leaves the others to be called.
        return point->unadvise(cookie);
    }
};

TEST(WebHost, TheBrowserCallsItsConnectedSinksOnQuit) {
    auto browser = com::make<webhost::Browser>("http://example.test/");
    auto first = com::make<Sink>();
    auto second = com::make<Sink>();
    ASSERT_EQ(first->setSite(static_cast<webhost::WebBrowser*>(browser.get())), com::hr::kOk);
    ASSERT_EQ(second->setSite(static_cast<webhost::WebBrowser*>(browser.get())), com::hr::kOk);
    EXPECT_EQ(browser->connectionCount(), 2u);
    EXPECT_NE(first->cookie, second->cookie);

    // The first sink removes itself during its call, yet the second is still called. Each ends
    // with exactly one event, and no connection is left.
    browser->fireQuit();
    EXPECT_EQ(first->events, std::vector<com::DispId>{webhost::event::kOnQuit});
    EXPECT_EQ(second->events, std::vector<com::DispId>{webhost::event::kOnQuit});
    EXPECT_EQ(browser->connectionCount(), 0u);
    // The cookie was given up during the event, so disconnecting a second time is reported as an
    // error.
    EXPECT_EQ(first->point->unadvise(first->cookie), webhost::hr::kNoConnection);

    com::Ptr<webhost::ConnectionPoint> other;
    // The browser has a connection point for its own event interface only; another identifier is
    // refused.
    EXPECT_EQ(browser->findConnectionPoint(com::Dispatch::iid, other.put()),
              webhost::hr::kNoConnection);
    com::AutoString url;
    ASSERT_EQ(browser->locationUrl(&url), com::hr::kOk);
    EXPECT_EQ(url.utf8(), "http://example.test/");
}

TEST(WebHost, HelperObjectsThatCannotBeMadeAreReported) {
    platform::testing::TempMachine machine;
    auto helpers = reg::root(reg::Root::LocalMachine).create(webhost::kHelperObjectsKey);
    // A well-formed identifier with no class registered behind it, against a name that is no
    // identifier at all: the two fail at different steps and give different results.
    helpers.create("{00000000-1111-2222-3333-666666666666}");
    helpers.create("not a class");
    auto browser = com::make<webhost::Browser>();
    auto loaded = webhost::loadHelperObjects(static_cast<webhost::WebBrowser*>(browser.get()));
    // In the order the key lists them.
    ASSERT_EQ(loaded.size(), 2u);
    // Created second but listed first, so the entries follow the key's order and not the order of
    // creation.
    EXPECT_EQ(loaded[0].classId, "not a class");
    EXPECT_EQ(loaded[0].result, com::hr::kInvalidClassString);
    EXPECT_EQ(loaded[1].result, com::hr::kClassNotRegistered);
    EXPECT_FALSE(loaded[1].object);
    // Neither entry holds an object, so this also covers releasing entries that were never made.
    webhost::releaseHelperObjects(loaded);
}

}  // namespace
