// The anonymous surfer's pages driven through the window model on a temporary machine: the
// Sites page and its blocking-options dialog (the next request through the proxy, with curl,
// follows it), the Events page and its dialogs, the Trace page over the URL cache, the Wipe
// page per kind, the Options page and a language switch.
#include <gtest/gtest.h>

#include <map>

#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/url_cache.h"
#include "proxyengine/listener.h"
#include "proxyengine/testing/support.h"
#include "veilproxy/events_page.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/language_combo.h"
#include "veilproxy/resources.h"
#include "veilproxy/settings_page.h"
#include "veilproxy/sites_page.h"
#include "veilproxy/tabs.h"
#include "veilproxy/text_table.h"
#include "veilproxy/trace_page.h"
#include "veilproxy/wipe_page.h"

namespace {

namespace ui = platform::ui;
namespace inet = platform::inet;
namespace reg = platform::registry;
namespace fx = platform::testing;
using namespace veilproxy;

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";

class PagesTest : public uitest::UiTest {
  protected:
    PagesTest() {
        ui::resources().setImageFolder(QV_BITMAPS);
        LoadSkinBitmaps();
        RegisterTabClasses();
        RegisterSurferResources();
        context_.programFolder = kFolder;
        context_.engine = MakeSurferEngine(context_.state);
        proxyengine::ProxySettings settings = VeilProxySettings();
        settings.PopupPort = 0;
        context_.engine->SetSettings(settings);
        ui::DialogTemplate t;
        t.caption = "Main";
        t.size = {420, 320};
        main_ = std::make_unique<ui::Dialog>(t);
        EXPECT_TRUE(main_->createModeless());
        main_->setUserData(kLocalisedWindowMarker);
        main_->show(ui::Show::Normal);
        Texts().Apply(kFolder, "English");
    }

    template <class Page>
    Page& Open(std::unique_ptr<Page>& page) {
        EXPECT_TRUE(page->createChild(main_.get()));
        page->show(ui::Show::Normal);
        ui::pumpMessages();
        return *page;
    }

    SiteRecord& AddSite(const std::string& name, bool ownOptions, int hidden = 0) {
        std::lock_guard lock(context_.state->listLock);
        SiteRecord r;
        r.site = name;
        r.hidden = hidden;
        r.followsDefaults = ownOptions ? 0 : 1;
        r.BlockImages = r.RouteViaHub = ownOptions ? 1 : 0;
        return context_.state->sites.Append(r);
    }

    static std::vector<std::string> Column(const CShadedListCtrl& list, int c) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.itemCount(); ++i) {
            texts.push_back(list.itemText(i, c));
        }
        return texts;
    }

    fx::TempMachine machine_;
    CSurferContext context_;
    std::unique_ptr<ui::Dialog> main_;
};

TEST_F(PagesTest, SitesAreShownHiddenAndRemovedWithTheirSummaries) {
    AddSite("follows.example", false);
    AddSite("own.example", true);
    AddSite("hidden.example", false, 1);
    auto page = std::make_unique<CSitesPage>(context_);
    Open(page).Refresh();
    auto& list = page->List();
    using Rows = std::vector<std::string>;
    EXPECT_EQ(Column(list, 0).size(), 2u);
    EXPECT_EQ(list.itemText(list.findItem("own.example"), 3), "Images-IP.");
    EXPECT_EQ(list.itemText(list.findItem("follows.example"), 3), "Default.");

    ui::user::click(*page->item(1010));  // hide all
    EXPECT_EQ(list.itemCount(), 0);
    ui::user::click(*page->item(1011));  // show all
    EXPECT_EQ(list.itemCount(), 3);
    ui::user::click(*page->item(1007));  // remove those following the defaults
    EXPECT_EQ(Column(list, 0), Rows{"own.example"});
    // Hide and Delete act on the selected row only.
    page->send(ui::msg::kCommand, ui::commandParam(ID_SITE_HIDE, 0));
    EXPECT_EQ(list.itemCount(), 1);
    list.setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    page->send(ui::msg::kCommand, ui::commandParam(ID_SITE_DELETE, 0));
    EXPECT_EQ(list.itemCount(), 0);
    std::lock_guard lock(context_.state->listLock);
    EXPECT_EQ(context_.state->sites.Size(), 0u);
}

TEST_F(PagesTest, TheBlockingOptionsDialogDecidesTheNextRequest) {
    machine_.writeFile(std::string(kFolder) + "\\Block\\Block.htm", "<html>blocked</html>");
    testsupport::LoopbackServer hub([](testsupport::LoopbackServer&, platform::net::Socket&) {});
    machine_.writeFile(std::string(kFolder) + "\\Block\\AnonPS.txt",
                      "127.0.0.1:" + std::to_string(hub.Port()) + "\n");
    LoadPageResources(*context_.state, *context_.engine, kFolder);
    ASSERT_TRUE(context_.SelectAnonymousHub());
    auto origin = testsupport::ScriptedOrigin(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\norigin"}, false);
    proxyengine::ProxyListener listener(context_.engine);
    ASSERT_EQ(listener.Start(), 1);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(listener.BoundPort());
    const std::string url = "http://127.0.0.1:" + std::to_string(origin->Port()) + "/";
    inet::commitPage(url + "logo.gif", "cached");
    inet::commitPage("http://other.example/a.gif", "kept");

    AddSite("127.0.0.1", false);
    auto page = std::make_unique<CSitesPage>(context_);
    Open(page).Refresh();
    page->List().setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    fx::ScriptedUser user({[] {
        auto* dlg = dynamic_cast<CBlockingOptionsDlg*>(ui::activeWindow());
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->item(1006)->isEnabled());
        ui::user::click(*dlg->item(1005));  // own options
        EXPECT_TRUE(dlg->item(1006)->isEnabled());
        ui::user::click(*dlg->item(1006));  // the whole site
        EXPECT_FALSE(dlg->item(1007)->isEnabled());
        ui::user::click(*dlg->item(ui::id::kOk));
    }});
    page->send(ui::msg::kCommand, ui::commandParam(ID_SITE_BLOCKING_OPTIONS, 0));
    EXPECT_EQ(page->List().itemText(0, 3), "The whole site.");
    // The site's cached files go so that they are fetched again; others stay.
    EXPECT_EQ(inet::cacheEntries().size(), 1u);

    auto blocked = testsupport::RunCurl({"--noproxy", "", "-x", proxy, url});
    listener.Stop();
    EXPECT_EQ(blocked.body, "<html>blocked</html>");
    EXPECT_TRUE(origin->Requests().empty());
}

TEST_F(PagesTest, EventsAreListedOpenedAndCleared) {
    {
        using Type = proxyengine::ProxyEventType;
        std::lock_guard lock(context_.state->listLock);
        CEventList& events = context_.state->events;
        events.Append(
            {Type::EVENT_CONNECTED, "a.example", "GET http://a.example/ HTTP/1.1", 0, "", ""});
        events.Append({Type::EVENT_USER_INFO_BLOCKED, "b.example", "GET http://b.example/ HTTP/1.1",
                       0, "GET / HTTP/1.1\nCookie: id=1\n", "GET / HTTP/1.1\n"});
        events.Append({Type::EVENT_IMAGE_BLOCKED, "c.example",
                       "GET http://c.example/x.gif HTTP/1.1", 0, "", ""});
    }
    auto page = std::make_unique<CEventsPage>(context_);
    Open(page).Refresh();
    auto& list = page->List();
    EXPECT_EQ(Column(list, 1),
              (std::vector<std::string>{"Connected", "User Info is blocked", "Image is blocked"}));

    // Information on the stripped request shows the header before and after.
    list.setItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    fx::ScriptedUser user({[] {
                               auto* dlg = dynamic_cast<CEventDetailsDlg*>(ui::activeWindow());
                               ASSERT_NE(dlg, nullptr);
                               EXPECT_EQ(dlg->itemText(1016), "b.example");
                               EXPECT_EQ(dlg->itemText(1020), "GET / HTTP/1.1\r\nCookie: id=1\r\n");
                               EXPECT_EQ(dlg->itemText(1022), "GET / HTTP/1.1\r\n");
                               ui::user::click(*dlg->item(ui::id::kOk));
                           },
                           [] {
                               auto* dlg = dynamic_cast<CEventInfoDlg*>(ui::activeWindow());
                               ASSERT_NE(dlg, nullptr);
                               EXPECT_EQ(dynamic_cast<CEventDetailsDlg*>(dlg), nullptr);
                               EXPECT_EQ(dlg->itemText(1018), "GET http://c.example/x.gif HTTP/1.1");
                               ui::user::click(*dlg->item(ui::id::kCancel));
                           }});
    page->send(ui::msg::kCommand, ui::commandParam(ID_EVENT_INFORMATION, 0));
    // After deleting the first row the others keep their own events.
    list.setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    page->send(ui::msg::kCommand, ui::commandParam(ID_EVENT_DELETE, 0));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b.example", "c.example"}));
    list.setItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    page->send(ui::msg::kCommand, ui::commandParam(ID_EVENT_INFORMATION, 0));

    ui::user::click(*page->item(1014));
    EXPECT_EQ(list.itemCount(), 0);
    std::lock_guard lock(context_.state->listLock);
    EXPECT_EQ(context_.state->events.Size(), 0u);
}

TEST_F(PagesTest, ListsSortByTheClickedColumnAndReverseOnASecondClick) {
    using Rows = std::vector<std::string>;
    const auto visit = [this](const std::string& name, int hits, std::uint32_t lastAccess) {
        SiteRecord& site = AddSite(name, false);
        site.hits = hits;
        site.lastAccess = lastAccess;
    };
    visit("b_site.example", 2, 30);
    visit("bsite.example", 1, 20);
    visit("A.example", 2, 10);
    auto sites = std::make_unique<CSitesPage>(context_);
    Open(sites).Refresh();
    const auto clickColumn = [](ui::Window& page, int c) {
        page.send(WM_LIST_COLUMN_CLICK, static_cast<ui::WParam>(c), 0);
    };
    // By last access at first; equal hits keep their last-access order in either direction.
    EXPECT_EQ(Column(sites->List(), 0), (Rows{"A.example", "bsite.example", "b_site.example"}));
    clickColumn(*sites, 1);
    EXPECT_EQ(Column(sites->List(), 0), (Rows{"bsite.example", "A.example", "b_site.example"}));
    clickColumn(*sites, 1);
    EXPECT_EQ(Column(sites->List(), 0), (Rows{"A.example", "b_site.example", "bsite.example"}));
    // Names without case, "_" before the letters.
    clickColumn(*sites, 0);
    EXPECT_EQ(Column(sites->List(), 0), (Rows{"A.example", "b_site.example", "bsite.example"}));
    clickColumn(*sites, 0);
    EXPECT_EQ(Column(sites->List(), 0), (Rows{"bsite.example", "b_site.example", "A.example"}));

    {
        using Type = proxyengine::ProxyEventType;
        std::lock_guard lock(context_.state->listLock);
        CEventList& events = context_.state->events;
        events.Append(
            {Type::EVENT_CONNECTED, "b.example", "GET http://b.example/ HTTP/1.1", 0, "", ""});
        events.Append({Type::EVENT_IMAGE_BLOCKED, "a.example",
                       "GET http://a.example/x.gif HTTP/1.1", 0, "", ""});
        events.Append(
            {Type::EVENT_CONNECTED, "c.example", "GET http://c.example/ HTTP/1.1", 0, "", ""});
    }
    auto events = std::make_unique<CEventsPage>(context_);
    Open(events).Refresh();
    // In the order of recording at first; equal types keep it in either direction.
    EXPECT_EQ(Column(events->List(), 0), (Rows{"b.example", "a.example", "c.example"}));
    clickColumn(*events, 1);
    EXPECT_EQ(Column(events->List(), 0), (Rows{"b.example", "c.example", "a.example"}));
    clickColumn(*events, 1);
    EXPECT_EQ(Column(events->List(), 0), (Rows{"a.example", "b.example", "c.example"}));
    clickColumn(*events, 2);
    EXPECT_EQ(Column(events->List(), 0), (Rows{"b.example", "a.example", "c.example"}));
}

TEST_F(PagesTest, TraceGroupsTheCacheBySiteAndOpensFilesOnlyAsDocuments) {
    inet::commitCookie("www.Example.com", "/", "id");
    inet::commitVisit("http://WWW.example.com/index.html");
    const auto file = inet::commitPage("http://www.example.com/setup.exe", "MZ");
    inet::commitPage("http://www.example.com:8080/x.gif", "GIF");
    inet::commitPage("https://secure.example/", "secret");
    auto page = std::make_unique<CTracePage>();
    Open(page);
    EXPECT_EQ(Column(page->Sites(), 0),
              (std::vector<std::string>{"www.Example.com", "www.example.com:8080"}));
    ui::user::click(page->Sites(), page->Sites().itemRect(0).center());
    EXPECT_EQ(Column(page->Entries(), 0), (std::vector<std::string>{"History", "Cookie", "File"}));

    // Open hands the cached program to the browser as a document; History has no file.
    host_.answerShellExecute(42);
    page->Entries().setItemState(2, ui::lvis::kSelected, ui::lvis::kSelected);
    page->send(ui::msg::kCommand, ui::commandParam(ID_TRACE_OPEN, 0));
    page->Entries().setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    page->send(ui::msg::kCommand, ui::commandParam(ID_TRACE_OPEN, 0));
    const auto opened = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "C:\\Program Files\\Internet Explorer\\iexplore.exe");
    EXPECT_EQ(opened[0].extra, "\"" + file.localFile + "\"");

    page->send(ui::msg::kCommand, ui::commandParam(ID_TRACE_DELETE, 0));
    EXPECT_EQ(page->Entries().itemCount(), 2);
    page->send(ui::msg::kCommand, ui::commandParam(ID_TRACE_DELETE_ALL, 0));
    EXPECT_EQ(Column(page->Sites(), 0), (std::vector<std::string>{"www.example.com:8080"}));
    EXPECT_EQ(inet::cacheEntries().size(), 2u);  // the other site and the secure page
}

TEST_F(PagesTest, WipeClearsOnlyTheTickedKinds) {
    const std::string profile = GetUserProfileFolder();
    const std::string recycle = machine_.machine().recycleFolder('C');
    struct Kind {
        unsigned box;
        const char* name;
    };
    const Kind kinds[] = {{1013, "cookies"},       {1015, "recent"},  {1014, "temporary"},
                          {1019, "history"},       {1016, "office"},  {1018, "recycle"}};
    auto present = [&] {
        std::map<std::string, bool> p;
        p["cookies"] = !inet::cacheEntries("cookie:").empty();
        p["recent"] = !machine_.readFile(profile + "\\Recent\\doc.lnk").empty() &&
                      reg::root(reg::Root::CurrentUser)
                          .open("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs");
        p["temporary"] = inet::cacheEntries().size() > inet::cacheEntries("cookie:").size() +
                                                            inet::cacheEntries("visited:").size();
        p["history"] = !inet::cacheEntries("visited:").empty() &&
                       reg::root(reg::Root::CurrentUser)
                           .open("Software\\Microsoft\\Internet Explorer\\TypedURLs");
        p["office"] =
            !machine_.readFile(profile + "\\Application Data\\Microsoft\\Office\\Recent\\a.lnk")
                 .empty();
        p["recycle"] = !machine_.readFile(recycle + "Dc1.txt").empty();
        return p;
    };
    for (const Kind& kind : kinds) {
        inet::commitCookie("a.example", "/", "c");
        inet::commitVisit("http://a.example/");
        inet::commitPage("http://a.example/p.htm", "p");
        machine_.writeFile(profile + "\\Recent\\doc.lnk", "l");
        reg::root(reg::Root::CurrentUser)
            .create("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs\\.txt");
        reg::root(reg::Root::CurrentUser)
            .create("Software\\Microsoft\\Internet Explorer\\TypedURLs")
            .setString("url1", "http://a.example/");
        machine_.writeFile(profile + "\\Application Data\\Microsoft\\Office\\Recent\\a.lnk", "o");
        machine_.writeFile(recycle + "Dc1.txt", "r");

        COptions options;
        auto page = std::make_unique<CWipePage>(options);
        Open(page);
        ui::user::click(*page->item(kind.box));
        ui::user::click(*page->item(1020));
        for (const auto& [name, there] : present()) {
            EXPECT_EQ(there, name != kind.name) << kind.name << " ticked, " << name;
        }
        page->destroy();
    }
}

TEST_F(PagesTest, WipeStaysInsideTheFolderItIsGiven) {
    const std::string cookies = GetUserProfileFolder() + "\\Cookies";
    machine_.writeFile("C:\\outside\\keep.txt", "keep");
    machine_.writeFile(cookies + "\\tester@a[1].txt", "c");
    std::filesystem::create_directory_symlink(machine_.host("C:\\outside"),
                                              machine_.host(cookies) / "link");
    COptions options;
    options.Cookies = 1;
    ClearSelectedItems(options);
    EXPECT_EQ(machine_.readFile("C:\\outside\\keep.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(machine_.host(cookies) / "link"));
    EXPECT_TRUE(machine_.readFile(cookies + "\\tester@a[1].txt").empty());

    // A folder that is itself a link is not emptied.
    std::filesystem::remove_all(machine_.host(cookies));
    std::filesystem::create_directory_symlink(machine_.host("C:\\outside"), machine_.host(cookies));
    ClearSelectedItems(options);
    EXPECT_EQ(machine_.readFile("C:\\outside\\keep.txt"), "keep");
}

TEST_F(PagesTest, OptionsChangeTheDefaultsAndTheBrowsersAtOnce) {
    fx::writeInternetSettings(true, "127.0.0.1:8100");
    context_.options.InternetExplorer = 1;
    inet::commitPage("http://a.example/x.gif", "x");
    inet::commitCookie("a.example", "/", "c");
    auto page = std::make_unique<CSettingsPage>(context_);
    Open(page);
    ui::user::click(*page->item(1009));
    ui::user::click(*page->item(1008));
    {
        std::lock_guard lock(context_.state->listLock);
        EXPECT_EQ(context_.state->defaults.DropCookies, 1);
        EXPECT_EQ(context_.state->defaults.DropUserAgent, 1);
        EXPECT_EQ(context_.state->defaults.BlockPopups, 1);
    }
    // Checking "Block popups" empties the temporary files, never the cookies.
    EXPECT_EQ(inet::cacheEntries().size(), 1u);
    ui::user::click(*page->item(1015));
    EXPECT_EQ(context_.options.InternetExplorer, 0);
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open(fx::kInternetSettingsKey)
                  .readDword("ProxyEnable"),
              0u);
    // The updater is an outside program: only its absence is told.
    host_.answerMessageBox(ui::id::kOk, "Update.exe");
    ui::user::click(*page->item(1033));
    machine_.writeFile(std::string(kFolder) + "\\Update\\Update.exe", "MZ");
    host_.answerShellExecute(42);
    ui::user::click(*page->item(1033));
    ASSERT_EQ(host_.callsOf(ui::HostCall::Kind::ShellExecute).size(), 1u);
    EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::ShellExecute)[0].text,
              std::string(kFolder) + "\\Update\\Update.exe");
}

TEST_F(PagesTest, ChoosingALanguageRelocalisesEveryWindow) {
    machine_.writeFile(std::string(kFolder) + "\\Language\\English.ini", "[QuorvaneSurfer]\r\n");
    machine_.writeFile(std::string(kFolder) + "\\Language\\Deutsch.ini",
                      "[QuorvaneSurfer]\r\n23=Alle Ereignisse entfernen\r\n8 = Alle zeigen\r\n");
    auto sites = std::make_unique<CSitesPage>(context_);
    auto events = std::make_unique<CEventsPage>(context_);
    Open(sites);
    Open(events);
    CLanguageCombo combo(context_);
    ui::CreateParams params;
    params.className = ui::classname::kImageCombo;
    params.style = ui::style::kChild | ui::style::kVisible;
    params.rect = {0, 280, 200, 400};
    params.parent = main_.get();
    params.id = 1027;
    ASSERT_TRUE(combo.create(params));
    ASSERT_EQ(combo.count(), 2);
    const int deutsch = combo.itemText(0) == "Deutsch" ? 0 : 1;
    ui::user::chooseItem(combo, deutsch);
    EXPECT_EQ(context_.options.language, "Deutsch");
    EXPECT_EQ(events->itemText(1014), "Alle Ereignisse entfernen");
    EXPECT_EQ(sites->itemText(1011), "Alle zeigen");
    EXPECT_EQ(sites->itemText(1010), "Hide all sites");
    ui::user::chooseItem(combo, 1 - deutsch);
    EXPECT_EQ(events->itemText(1014), "Clear All Events");
}

}  // namespace
