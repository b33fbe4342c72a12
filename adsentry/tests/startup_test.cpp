// Start-up in the test's process: the single instance, the question about unconfigured
// browsers, the first-run backups, the tray notice, the About box.
#include "adsentry/about_dlg.h"
#include "adsentry/texts.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

using Kind = ui::HostCall::Kind;

class Startup : public RunningApp {
  public:
    using RunningApp::File;
    // The program ends as soon as its main sheet runs.
    void RunToTheSheet() {
        Run({[&] { BrowsersClosed(); }});
    }
    void InstallOpera6(bool configured) {
        machine_.writeFile("C:\\Program Files\\Opera\\Opera.exe", "");
        reg::root(reg::Root::CurrentUser)
            .create("Software\\Opera Software")
            .setString("Last CommandLine", "C:\\Program Files\\Opera\\Opera.exe");
        reg::root(reg::Root::CurrentUser)
            .create(kProxySettingKey)
            .setDword("Opera6 Is Configured", configured ? 1 : 0);
    }
    void InstallOpera7() {
        machine_.writeFile("C:\\Program Files\\Opera7\\Opera.exe", "");
        reg::root(reg::Root::CurrentUser)
            .create("Software\\Opera Software")
            .setString("Last Directory2", "C:\\Program Files\\Opera7");
    }
    void UnconfigureInternetExplorer() {
        platform::testing::writeInternetSettings(false, kIEProxyServer);
    }
};

TEST_F(Startup, TheQuestionNamesTheUnconfiguredBrowsers) {
    struct Case {
        const char* name;
        std::function<void(Startup&)> arrange;
        std::string question;  // empty: no question
    };
    const std::string configure = "\nDo you want to configure proxy settings now?";
    const std::string tail =
        "\nNOTE: The program will not work properly unless you configure the proxy settings"
        "\nClick Yes to start the wizard\nNo to hide this message box forever.";
    const Case cases[] = {
        {"internet explorer", [](Startup& t) { t.UnconfigureInternetExplorer(); },
         "You have Internet Explorer browser installed,but you haven't configured the proxy "
         "settings" + configure},
        {"opera 6 configured",
         [](Startup& t) {
             t.UnconfigureInternetExplorer();
             t.InstallOpera6(true);
         },
         "You have Internet Explorer browser installed,but you haven't configured the proxy "
         "settings" + configure},
        {"three browsers",
         [](Startup& t) {
             t.UnconfigureInternetExplorer();
             t.InstallOpera6(false);
             t.InstallOpera7();
         },
         "You have Internet Explorer, Opera 6 and Opera 7 browsers installed, but you haven't "
         "configured the proxy settings for any of them" + configure},
        {"three browsers, worded by the language file's own key",
         [](Startup& t) {
             t.UnconfigureInternetExplorer();
             t.InstallOpera6(false);
             t.InstallOpera7();
             // The shipped file gives 19018 to the uninstall helper's message.
             platform::profile::writeString(t.File("Language\\English.ini"), kSettingsSection,
                                            "19020", "Drei Browser#Jetzt einrichten?");
         },
         "Drei Browser" + std::string("\nJetzt einrichten?")},
        {"opera 7 alone", [](Startup& t) { t.InstallOpera7(); },
         "You have Opera 7 browser installed, but you haven't configured the proxy settings"},
        {"all configured", [](Startup&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"Software\\Opera Software", "Software\\Quorvane Popup Killer\\Proxy Setting"}) {
            reg::root(reg::Root::CurrentUser).deleteTree(key);
        }
        SetUp();
        ProductKey().setString("Wizard Message", "A");
        c.arrange(*this);
        if (!c.question.empty()) {
            host_.answerMessageBox(ui::id::kNo, c.question + tail);
            host_.answerMessageBox(ui::id::kOk, "WARNING\nProxy is not configured");
        }
        const std::size_t before = Messages().size();
        MakeApp();
        RunToTheSheet();
        ASSERT_EQ(Messages().size(), before + (c.question.empty() ? 0 : 2));
        if (!c.question.empty()) {
            EXPECT_EQ(Messages()[before].text, c.question + tail);
            EXPECT_EQ(Messages()[before].caption, "Quorvane Popup Killer");
            EXPECT_EQ(Messages()[before].style, ui::mb::kYesNo | ui::mb::kIconInformation);
            EXPECT_EQ(Messages()[before + 1].style, ui::mb::kOk | ui::mb::kIconWarning);
        }
        EXPECT_EQ(ProductKey().getString("Wizard Message"), "N");
        EXPECT_FALSE(app_->m_wizardRequested);
    }
}

TEST_F(Startup, YesOpensTheWizardAndALowerCaseAAsksNothing) {
    UnconfigureInternetExplorer();
    ProductKey().setString("Wizard Message", "A");
    host_.answerMessageBox(ui::id::kYes, "Click Yes to start the wizard");
    int wizards = 0;
    app_->SetProxyWizard([&](ui::Window* owner, bool setMode) {
        EXPECT_TRUE(setMode);
        EXPECT_EQ(owner, app_->MainSheet());
        ++wizards;
    });
    RunToTheSheet();
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(app_->m_wizardRequested);

    ProductKey().setString("Wizard Message", "a");
    MakeApp();
    RunToTheSheet();
    EXPECT_EQ(ProductKey().getString("Wizard Message"), "a");
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(Startup, ASecondStartEndsWithoutAWord) {
    bool existed = false;
    std::error_code error;
    platform::sync::NamedMutex first =
        platform::sync::NamedMutex::create(kInstanceNameDefault, true, &existed, error);
    ASSERT_FALSE(existed);
    EXPECT_FALSE(app_->InitInstance());
    EXPECT_EQ(app_->ExitInstance(), 0);
    EXPECT_TRUE(host_.calls().empty());
    EXPECT_EQ(app_->MainSheet(), nullptr);
    EXPECT_FALSE(app_->OwnsInstanceGuard());
}

TEST_F(Startup, TheGuardKeepsItsNameAndTheHiddenWindowTakesTheLanguages) {
    machine_.writeFile(File("Language\\English.ini"),
                      "[QuorvaneRevarIzivar]\r\n9999=Anders\r\n");
    Run({[&] {
             EXPECT_NE(ui::findWindow("Anders", kHiddenWindowClass), nullptr);
             bool existed = false;
             std::error_code error;
             platform::sync::NamedMutex::create(kInstanceNameDefault, false, &existed, error);
             EXPECT_TRUE(existed);
             ui::findWindow("Anders")->post(WM_UNINSTALL_NOTIFY);  // no action
             ui::pumpMessages();
             EXPECT_TRUE(Sheet().exists());
             ui::findWindow("Anders")->post(WM_BROWSERS_CLOSED);
         }});
    EXPECT_EQ(exitCode_, 0);
}

TEST_F(Startup, TheFirstRunMakesTheBackupsAndShowsTheSheet) {
    ProductKey().setDword("FirstRun", 1);
    ProductKey().setDword("ShowAtStart", 1);
    machine_.writeFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts", "127.0.0.1 localhost\r\n");
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3")
        .setDword("1001", 1);
    Run({[&] {
             EXPECT_TRUE(Sheet().isShown());  // no tray notice on a first run
             EXPECT_TRUE(Sheet().IsShownToUser());
             BrowsersClosed();
         }});
    EXPECT_EQ(ProductKey().getDword("FirstRun", 7), 0u);
    EXPECT_EQ(machine_.readFile(File("mHosts")), "127.0.0.1 localhost\r\n");
    EXPECT_NE(machine_.readFile(File("acRs.ini")).find("[Internet]\r\n1001=1\r\n"),
              std::string::npos);
    EXPECT_EQ(machine_.readFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts"),
              "127.0.0.1 localhost\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");
}

TEST_F(Startup, AFailedBackupIsToldAndMadeAgainAtTheNextStart) {
    ProductKey().setDword("FirstRun", 1);
    machine_.writeFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts", "127.0.0.1 localhost\r\n");
    host_.answerMessageBox(ui::id::kOk, "could not be made");
    {
        platform::fs::ScopedFault full([](platform::fs::Operation op, std::string_view path) {
            return op == platform::fs::Operation::Copy && path.ends_with("mHosts")
                       ? platform::fs::Error::DiskFull
                       : platform::fs::Error::None;
        });
        RunToTheSheet();
    }
    EXPECT_EQ(ProductKey().getDword("FirstRun", 7), 1u);
    MakeApp();
    RunToTheSheet();
    EXPECT_EQ(ProductKey().getDword("FirstRun", 7), 0u);
    EXPECT_FALSE(machine_.readFile(File("mHosts")).empty());
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(Startup, TheTrayNoticeCanBeTurnedOff) {
    ProductKey().setDword("ShowAtStart", 1);
    Run({[&] {
             ui::Window* notice = ui::findWindow("Quorvane Popup Killer");
             ASSERT_NE(notice, nullptr);
             EXPECT_EQ(app_->MainSheet(), nullptr);
             EXPECT_EQ(notice->item(IDC_NOTICE_TEXT)->text().substr(0, 42),
                       "Quorvane Popup Killer will be minimized to");
             ui::user::click(*notice->item(IDC_DONT_SHOW_AGAIN));
             ui::user::click(*notice->item(ui::id::kOk));
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(ProductKey().getDword("ShowAtStart", 7), 0u);
}

TEST_F(Startup, MissingSettingsEndTheProgramWithMessage6001) {
    ProductKey().deleteValue("Blocked Popups");
    host_.answerMessageBox(ui::id::kOk, "Sorry, but some files have been corrupted");
    EXPECT_FALSE(app_->InitInstance());
    EXPECT_EQ(app_->ExitInstance(), 1);
    EXPECT_EQ(Messages().back().caption, "adsentry.exe");
}

// No socket can be made at all (the process is out of descriptors, or sockets are refused
// to it): the proxy cannot work, so the program says so and ends before it shows anything.
TEST_F(Startup, WithoutSocketsTheProgramShowsMessage103AndEnds) {
    platform::net::setFault(platform::net::Operation::Create, [] { return EMFILE; });
    host_.answerMessageBox(ui::id::kOk, "Windows sockets initialization failed.");
    EXPECT_FALSE(app_->InitInstance());
    platform::net::clearFaults();
    EXPECT_EQ(app_->ExitInstance(), 1);
    EXPECT_EQ(Messages().back().caption, "adsentry.exe");
    EXPECT_EQ(Messages().back().style, ui::mb::kOk);
    EXPECT_EQ(app_->MainSheet(), nullptr);
    EXPECT_EQ(ui::findWindow(app_->InstanceName()), nullptr) << "no hidden window either";
}

TEST_F(Startup, TheAboutBoxShowsTheVersionAndOpensTheMakersSite) {
    Run({[&] {
             ui::user::chooseSystemCommand(Sheet(), IDM_ABOUTBOX);
         },
         [&] {
             ui::Window* about = ui::findWindow("About Quorvane Popup Killer");
             ASSERT_NE(about, nullptr);
             EXPECT_EQ(about->item(IDC_LEGAL_COPYRIGHT)->text(), "Copyright (C) Quorvane");
             EXPECT_EQ(about->item(IDC_FILE_VERSION)->text(), "1, 0, 0, 1");
             // Without Internet Explorer's App Paths key the button does nothing.
             ui::user::click(*about->item(IDC_WEB_SITE));
             EXPECT_TRUE(host_.callsOf(Kind::ShellExecute).empty());
             reg::root(reg::Root::LocalMachine)
                 .create("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE")
                 .setString("", "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
             host_.answerShellExecute(42);
             ui::user::click(*about->item(IDC_WEB_SITE));
             const auto calls = host_.callsOf(Kind::ShellExecute);
             ASSERT_EQ(calls.size(), 1u);
             EXPECT_EQ(calls[0].text, "IEXPLORE.EXE");
             EXPECT_EQ(calls[0].caption, "Open");
             EXPECT_EQ(calls[0].extra, std::string(kMakerWebSite));
             ui::user::click(*about->item(ui::id::kOk));
         },
         [&] { BrowsersClosed(); }});
}

TEST_F(AppTest, AnAboutBoxWithoutItsTitleKeyHasNoTitle) {
    WriteLanguage("12001=Fassung:\r\n");
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    CAboutDlg about(*app_);
    ASSERT_TRUE(about.createModeless());
    EXPECT_EQ(about.text(), "");
    EXPECT_EQ(about.itemText(IDC_VERSION_LABEL), "Fassung:");
    about.destroy();
}

}  // namespace
}  // namespace adsentry::testing
