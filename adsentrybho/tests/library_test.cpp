// adsentrybho.dll loaded into a process of another name, as the installer and the uninstaller
// load it: its registration, its object with a browser for its site, and the restore of the
// browser's saved settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "adsentrybho/adsentrybho.h"
#include "platform/com_server.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "platform/webhost.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace webhost = platform::webhost;
using namespace adsentrybho;

// Paths as the simulated machine sees them; machine_.host() turns them into real files.
const std::string kFolder = "C:\\Program Files\\Quorvane\\Popup Killer";
const std::string kLibrary = kFolder + "\\adsentrybho.dll";
const std::string kBrowserIniFile = kFolder + "\\Browser.ini";
constexpr std::string_view kInternetSettings =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Each test gets its own machine with a copy of the library loaded from the product folder. Tests
// reach the library through its exported entries and check the results in the registry and
// Browser.ini.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(machine_.host(kFolder));
        // The copy's place matters: the library derives both the registered path and the location
        // of Browser.ini from its own file.
        std::filesystem::copy_file(ADSENTRYBHO_LIBRARY, machine_.host(kLibrary));
        com::HResult loaded = com::hr::kFail;
        library_ = com::Library::load(machine_.host(kLibrary), loaded);
        ASSERT_TRUE(library_) << com::describe(loaded);
    }

    // Fn must be the entry's exact function pointer type, because a lookup by name cannot check
    // the signature.
    template <class Fn>
    Fn Entry(const char* name) {
        Fn fn = library_->entryPoint<Fn>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    com::HResult RegisterServer() {
        return Entry<com::entry::RegisterServer>(com::entry::kRegisterServer)();
    }
    // A key that does not exist comes back as one that tests false, which the uninstall test uses
    // to prove removal.
    static reg::Key Classes(const std::string& path) {
        return reg::root(reg::Root::ClassesRoot).open(path);
    }
    // "Saved" is what makes the restore act; the proxy text may be empty. The function returns
    // void because ASSERT_TRUE leaves it with a plain return.
    static void SaveSettings(const std::string& proxy, const std::string& enable) {
        for (auto [key, value] : {std::pair{"Saved", std::string("1")}, std::pair{"Proxy", proxy},
                                  std::pair{"ProxyEnable", enable}}) {
            ASSERT_TRUE(platform::profile::writeString(kBrowserIniFile, "IE Settings", key, value));
        }
    }
    // The result of readValue is not looked at, so a missing value shows up as a default Value in
    // the comparisons.
    static reg::Value SettingsValue(std::string_view name) {
        reg::Value value;
        reg::root(reg::Root::CurrentUser).open(kInternetSettings).readValue(name, value);
        return value;
    }

    // Declared before library_, so it is destroyed after it: the library is let go while the
    // machine still exists.
    platform::testing::TempMachine machine_;
    std::shared_ptr<com::Library> library_;
};

// Follows one object through its life: registration, creation by name, connection, quit and
// release, with the unload answer checked between the steps. The factory's own rules come last.
TEST_F(LibraryTest, RegistersAsABrowserHelperObjectAndConnectsToTheBrowsersEvents) {
    ASSERT_EQ(RegisterServer(), com::hr::kOk);
    const std::string clsid = com::toString(kClassId);
    EXPECT_EQ(Classes("DoredoRiviObj.DoredoRiviObj.1").getString(""), "DoredoRiviObj Class");
    EXPECT_EQ(Classes("DoredoRiviObj.DoredoRiviObj.1\\CLSID").getString(""), clsid);
    EXPECT_EQ(Classes("DoredoRiviObj.DoredoRiviObj\\CurVer").getString(""),
              "DoredoRiviObj.DoredoRiviObj.1");
    reg::Key server = Classes("CLSID\\" + clsid + "\\InprocServer32");
    EXPECT_EQ(server.getString(""), kLibrary);
    EXPECT_EQ(server.getString("ThreadingModel"), "Apartment");
    EXPECT_TRUE(Classes("CLSID\\" + clsid + "\\Programmable"));
    EXPECT_EQ(Classes("CLSID\\" + clsid + "\\VersionIndependentProgID").getString(""),
              "DoredoRiviObj.DoredoRiviObj");
    EXPECT_EQ(Classes("TypeLib\\" + com::toString(kLibraryId) + "\\1.0").getString(""),
              "DoredoRivi 1.0 Type Library");
    EXPECT_TRUE(reg::root(reg::Root::LocalMachine)
                    .open(std::string(webhost::kHelperObjectsKey) + "\\" + clsid));

    // Registration alone leaves no object or lock behind, so the count starts at zero.
    auto canUnload = Entry<com::entry::CanUnloadNow>(com::entry::kCanUnloadNow);
    EXPECT_EQ(canUnload(), com::hr::kOk);
    com::Ptr<webhost::ObjectWithSite> object;
    // Created by the version-independent name, so the keys just registered are put to use as well
    // as read back.
    ASSERT_EQ(com::createInstance("DoredoRiviObj.DoredoRiviObj", object), com::hr::kOk);
    EXPECT_EQ(canUnload(), com::hr::kOkFalse);

    auto browser = com::make<webhost::Browser>();
    // A null site before any real one is accepted and makes no connection.
    EXPECT_EQ(object->setSite(nullptr), com::hr::kOk);
    EXPECT_EQ(browser->connectionCount(), 0u);
    // The cast picks the interface through which the browser is passed as an Unknown. The
    // connection count goes from 0 to 1.
    EXPECT_EQ(object->setSite(static_cast<webhost::WebBrowser*>(browser.get())), com::hr::kOk);
    EXPECT_EQ(browser->connectionCount(), 1u);
    com::Ptr<webhost::WebBrowser> site;
    EXPECT_EQ(object->getSite(webhost::WebBrowser::iid, site.putVoid()), com::hr::kOk);
    com::Ptr<com::Dispatch> sink = object.as<com::Dispatch>();
    ASSERT_TRUE(sink);
    // A quit event without parameters is refused and must not disconnect; the count of 1 checked
    // below covers this call too.
    EXPECT_EQ(sink->invoke(webhost::event::kOnQuit, com::invoke_kind::kMethod, nullptr, nullptr,
                           nullptr, nullptr),
              com::hr::kInvalidArgument);
    com::DispParams none;
    // With valid parameters, an event the object does not handle still returns success and leaves
    // the connection in place.
    EXPECT_EQ(sink->invoke(259, com::invoke_kind::kMethod, &none, nullptr, nullptr, nullptr),
              com::hr::kOk);
    EXPECT_EQ(browser->connectionCount(), 1u);
    // A real quit makes the object drop its connection from within the event, without a
    // setSite(nullptr).
    browser->fireQuit();
    EXPECT_EQ(browser->connectionCount(), 0u);

    // object and sink both hold the same object, so both must be released before the library
    // reports that it can unload.
    object->setSite(nullptr);
    object.reset();
    site.reset();
    sink.reset();
    EXPECT_EQ(canUnload(), com::hr::kOk);

    com::Ptr<com::ClassFactory> factory;
    ASSERT_EQ(com::classObjectOf(*library_, kClassId, factory), com::hr::kOk);
    com::Ptr<com::Unknown> aggregated;
    // Any non-null outer object is refused before an object is made, so the count is unaffected.
    EXPECT_EQ(factory->createInstance(static_cast<webhost::WebBrowser*>(browser.get()), com::Unknown::iid, aggregated.putVoid()),
              com::hr::kNoAggregation);
    // No object is alive now, so the lock alone changes the answer. After the unlock the library
    // may unload even though factory is still held: a factory reference does not count.
    factory->lockServer(true);
    EXPECT_EQ(canUnload(), com::hr::kOkFalse);
    factory->lockServer(false);
    EXPECT_EQ(canUnload(), com::hr::kOk);
}

// Covers the three outcomes in order: nothing saved, a first restore, and a repeat that changes
// nothing.
TEST_F(LibraryTest, RestoresTheSavedSettingsOnce) {
    auto restore = Entry<entry::RestoreIE>(entry::kRestoreIe);
    EXPECT_EQ(restore(), 0);  // nothing saved

    // ProxyEnable starts as a number, so the check below also shows that the restore replaces the
    // value's type.
    reg::root(reg::Root::CurrentUser).create(kInternetSettings).setDword("ProxyEnable", 1);
    SaveSettings("cache.isp:3128", "01,00,00,00");
    EXPECT_EQ(restore(), 1);
    EXPECT_EQ(SettingsValue("ProxyServer").text(), "cache.isp:3128");
    reg::Value enable = SettingsValue("ProxyEnable");
    EXPECT_EQ(enable.type, reg::ValueType::Binary);
    // The length is given because the bytes contain zeros, at which a plain literal would be cut
    // to one byte.
    EXPECT_EQ(enable.data, std::string("\x01\0\0\0", 4));
    EXPECT_EQ(platform::profile::readString(kBrowserIniFile, "IE Settings", "Restored", ""), "1");

    // The second call leaves the registry alone.
    reg::root(reg::Root::CurrentUser).open(kInternetSettings, reg::Access::All)
        .setString("ProxyServer", "http=QuorvaneRevarIzivar:8100");
    // The result is 1 again, yet the proxy set just before survives: the mark in Browser.ini stops
    // the second write.
    EXPECT_EQ(restore(), 1);
    EXPECT_EQ(SettingsValue("ProxyServer").text(), "http=QuorvaneRevarIzivar:8100");
}

TEST_F(LibraryTest, SettingsThatCannotBeWrittenAreNotMarkedRestored) {
    // The key has to exist, or the restore would return 0 for the missing key and not for the
    // refused write.
    reg::root(reg::Root::CurrentUser).create(kInternetSettings);
    SaveSettings("cache.isp:3128", "01");
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_EQ(Entry<entry::RestoreIE>(entry::kRestoreIe)(), 0);
    // Browser.ini stayed writable throughout, so the empty "Restored" shows that the mark was
    // withheld, not that writing it failed.
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    EXPECT_EQ(platform::profile::readString(kBrowserIniFile, "IE Settings", "Restored", ""), "");
}

TEST_F(LibraryTest, TheUninstallerTakesBackRegistrationAutostartAndSettings) {
    ASSERT_EQ(RegisterServer(), com::hr::kOk);
    reg::root(reg::Root::LocalMachine).create(kRunKey).setString(kRunValue, "C:\\x.exe");
    // A neighbouring autostart entry, to show that only the product's value is deleted and not the
    // whole key.
    reg::root(reg::Root::LocalMachine).create(kRunKey).setString("Other", "C:\\y.exe");
    reg::root(reg::Root::CurrentUser).create(kInternetSettings);
    // An empty proxy is still a saved setting and is written back as empty text.
    SaveSettings("", "00,00,00,00");

    // The three arguments are ignored. The call runs the removal twice, so this also covers a pass
    // that finds everything gone already.
    EXPECT_EQ(Entry<entry::UninstInitialize>(entry::kUninstInitialize)(1, 2, 3), 0);
    EXPECT_EQ(Entry<entry::UninstUnInitialize>(entry::kUninstUnInitialize)(), 0);
    const std::string clsid = com::toString(kClassId);
    for (const std::string& key : {std::string("DoredoRiviObj.DoredoRiviObj.1"),
                                   std::string("DoredoRiviObj.DoredoRiviObj"), "CLSID\\" + clsid}) {
        EXPECT_FALSE(Classes(key)) << key;
    }
    EXPECT_FALSE(reg::root(reg::Root::LocalMachine)
                     .open(std::string(webhost::kHelperObjectsKey) + "\\" + clsid));
    // The type library stays registered.
    EXPECT_TRUE(Classes("TypeLib\\" + com::toString(kLibraryId)));
    reg::Key run = reg::root(reg::Root::LocalMachine).open(kRunKey);
    EXPECT_FALSE(run.readString(kRunValue));
    EXPECT_TRUE(run.readString("Other"));
    // Four zero bytes, not an empty value: each "00" in the saved text yields one byte.
    EXPECT_EQ(SettingsValue("ProxyEnable").data, std::string(4, '\0'));

    // Nothing left to remove is no failure.
    EXPECT_EQ(Entry<com::entry::UnregisterServer>(com::entry::kUnregisterServer)(), com::hr::kOk);
}

}  // namespace
