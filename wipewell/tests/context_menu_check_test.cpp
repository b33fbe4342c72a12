// The start-up check of the context-menu handler and the Recycle Bin verb, on a temporary
// machine with a scripted message-box host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"
#include "wipewell/shredder_app.h"

namespace {

namespace reg = platform::registry;
using platform::ui::HostCall;
using wipewell::CShredderApp;

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Grellon";
constexpr const char* kHandlerKey = "CLSID\\{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}";
constexpr const char* kVerbKey =
    "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Quorvane Grellon";
constexpr const char* kMissingHandler =
    "Couldn't access wipewellmenu.dll.\nUnfortunately, The program won't appeared in the "
    "context menu.";

class ContextMenuCheck : public ::testing::Test {
  protected:
    ContextMenuCheck() : hostGuard_(host_) {
        app_.WriteProfileString("AppPath", kFolder);
        app_.m_szAppPath = kFolder;
        machine_.writeFile(std::string(kFolder) + "\\Lang\\English.ini",
                           "[Grellon Language Pack]\r\n9606=Quorvane Grellon\r\n"
                           "12000=Quorvane Shred Recycle Bin\r\n");
    }

    std::vector<HostCall> Boxes() const { return host_.callsOf(HostCall::Kind::MessageBox); }
    std::string Classes(const std::string& key) const {
        return reg::root(reg::Root::ClassesRoot).open(key).readString("").value_or("(none)");
    }

    platform::testing::TempMachine machine_;
    platform::ui::ScriptedHost host_;
    platform::ui::ScopedHost hostGuard_;
    CShredderApp app_;
};

TEST_F(ContextMenuCheck, TellsTheUserOutsideScheduledRunsWhenTheHandlerIsMissing) {
    struct Case {
        bool registered;
        bool installed;
        bool scheduled;
        bool told;
    };
    for (const Case& c : {Case{true, true, false, false}, Case{false, true, false, true},
                          Case{true, false, false, true}, Case{false, false, false, true},
                          Case{false, false, true, false}}) {
        reg::root(reg::Root::ClassesRoot).deleteTree(kHandlerKey);
        if (c.registered) {
            reg::root(reg::Root::ClassesRoot).create(kHandlerKey).setString("", "x");
        }
        const std::string library = std::string(kFolder) + "\\wipewellmenu.dll";
        std::filesystem::remove(machine_.host(library));
        if (c.installed) {
            machine_.writeFile(library, "library");
        }
        app_.m_bScheduled = c.scheduled;
        const std::size_t before = Boxes().size();
        if (c.told) {
            host_.answerMessageBox(platform::ui::id::kOk, kMissingHandler);
        }
        app_.CheckContextMenuLibrary();

        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + (c.told ? 1 : 0))
            << c.registered << c.installed << c.scheduled;
        if (c.told) {
            EXPECT_EQ(boxes.back().caption, "Quorvane Grellon");
            EXPECT_EQ(boxes.back().style, wipewell::box::kIconError);
            EXPECT_EQ(boxes.back().owner, platform::ui::WindowHandle{});
        }
        // The verb is written in every case.
        EXPECT_EQ(Classes(std::string(kVerbKey) + "\\command"),
                  "\"C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe\" recycle");
        reg::root(reg::Root::ClassesRoot).deleteTree(kVerbKey);
    }
    EXPECT_TRUE(host_.failures().empty());
}

TEST_F(ContextMenuCheck, ARegisteredHandlerPassesForAUserWhoCannotChangeTheClasses) {
    reg::root(reg::Root::ClassesRoot).create(kHandlerKey).setString("", "x");
    machine_.writeFile(std::string(kFolder) + "\\wipewellmenu.dll", "library");
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    app_.CheckContextMenuLibrary();  // no box; the verb cannot be written and is passed over
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Classes(kVerbKey), "(none)");
    EXPECT_TRUE(host_.failures().empty());
}

TEST_F(ContextMenuCheck, TheVerbFollowsTheLanguageAndRunsTheProgramWithTheItemRecycle) {
    app_.RegisterRecycleBinVerb();
    EXPECT_EQ(Classes(kVerbKey), "Quorvane Shred Recycle Bin");

    machine_.writeFile(std::string(kFolder) + "\\Lang\\Deutsch.ini",
                       "[Grellon Language Pack]\r\n12000=Papierkorb sicher leeren\r\n");
    app_.m_strLanguage = "Deutsch";
    app_.RegisterRecycleBinVerb();
    EXPECT_EQ(Classes(kVerbKey), "Papierkorb sicher leeren");

    // The shell runs the quoted program path with the rest as its command line, which the
    // program splits at blanks into the one item.
    const std::string command = Classes(std::string(kVerbKey) + "\\command");
    const std::size_t programEnd = command.find('"', 1);
    ASSERT_NE(programEnd, std::string::npos);
    EXPECT_EQ(command.substr(1, programEnd - 1), std::string(kFolder) + "\\wipewell.exe");
    CShredderApp started;
    ASSERT_TRUE(started.SplitCommandLine(command.substr(programEnd + 2)));
    EXPECT_EQ(started.m_Items, std::vector<std::string>{"recycle"});
}

}  // namespace
