// The handler's parts on a temporary machine: the settings it reads, its caption, the
// shredder's parameter text, the selection it takes and its registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_factory.h"
#include "context_menu_app.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/shell_selection.h"
#include "platform/testing/temp_machine.h"
#include "registration.h"
#include "shred_context_menu.h"
#include "wipewellmenu/wipewellmenu.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell_ext = platform::shell_ext;
using platform::testing::TempMachine;
using namespace wipewellmenu;

// The key below CurrentUser from which InitInstance() takes AppPath and Language.
constexpr const char* kSettings = "Software\\Quorvane Grellon\\Shredder";

TEST(ShredderParameters, EachPathQuotedAndOneBlankBetween) {
    EXPECT_EQ(BuildShredderParameters({"C:\\a.txt", "C:\\Program Files\\b c.doc", "C:\\d"}),
              "\"C:\\a.txt\" \"C:\\Program Files\\b c.doc\" \"C:\\d\"");
    // No paths must give a wholly empty text, not a pair of empty quotes.
    EXPECT_EQ(BuildShredderParameters({}), "");
}

TEST(ContextMenuApp, ReadsTheShredderSettingsWithEnglishAsTheLanguageDefault) {
    TempMachine machine;
    CContextMenuApp app;
    // InitInstance() runs repeatedly on this one object, so each later check also shows that the
    // values of the previous run are replaced.
    app.InitInstance();
    EXPECT_EQ(app.AppPath, "");  // no settings key: both stay empty
    EXPECT_EQ(app.Language, "");

    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kSettings);
    key.setString("AppPath", "C:\\Grellon");
    struct Case {
        const char* stored;  // null: no Language value
        const char* expected;
    };
    // The missing value comes up twice on purpose. The last case follows "Deutsch" and proves that
    // English is set afresh and the earlier language does not linger.
    for (const Case& c : {Case{nullptr, "English"}, Case{"", "English"}, Case{"Deutsch", "Deutsch"},
                          Case{nullptr, "English"}}) {
        if (c.stored != nullptr) {
            key.setString("Language", c.stored);
        } else {
            // In the first case there is no value to delete yet, so the result of the call is not
            // checked.
            key.deleteValue("Language");
        }
        app.InitInstance();
        EXPECT_EQ(app.AppPath, "C:\\Grellon");
        EXPECT_EQ(app.Language, c.expected) << (c.stored ? c.stored : "(none)");
    }

    // A program folder too long for its buffer is not cut into another folder.
    key.setString("AppPath", "C:\\" + std::string(300, 'g'));
    // The stored folder has 3 + 300 = 303 characters. AppPath must end up empty, which also means
    // that "C:\Grellon" from the runs above is gone.
    app.InitInstance();
    EXPECT_EQ(app.AppPath, "");
}

TEST(ShredMenuCaption, ComesFromKey9606OfTheLanguageFile) {
    TempMachine machine;
    machine.writeFile("C:\\G\\Lang\\Custom.ini",
                      "[Grellon Language Pack]\r\n9606=Sicher l#schen\r\n");
    // The section is there but holds only key 9607, so this covers a missing key, while the
    // language "Missing" below covers a missing file.
    machine.writeFile("C:\\G\\Lang\\Bare.ini", "[Grellon Language Pack]\r\n9607=Other\r\n");
    // 250 characters are more than kMaxCaptionLength allows, so the caption is expected to be the
    // first 199 of them.
    machine.writeFile("C:\\G\\Lang\\Long.ini",
                      "[Grellon Language Pack]\r\n9606=" + std::string(250, 'x') + "\r\n");
    struct Case {
        const char* language;
        std::string expected;
    };
    for (const Case& c : {Case{"Custom", "Sicher l#schen"}, Case{"Bare", "Quorvane Grellon"},
                          Case{"Missing", "Quorvane Grellon"}, Case{"Long", std::string(199, 'x')}}) {
        EXPECT_EQ(ShredMenuCaption("C:\\G", c.language), c.expected) << c.language;
    }
}

// A data object that holds no list of files (a selection of non-file items).
class TextObject : public com::Implements<shell_ext::DataObject> {
  public:
    // Refusing each format makes ReadDroppedPaths() take its failure branch, which turns this code
    // into the general kFail.
    com::HResult getData(const shell_ext::FormatRequest&, shell_ext::StorageMedium*) override {
        return shell_ext::hr::kFormatNotAvailable;
    }
    com::HResult queryFormat(const shell_ext::FormatRequest&) override {
        return shell_ext::hr::kFormatNotAvailable;
    }
};

// Makes a handler the way the shell does, from GetClassObject() to the factory to
// createInstance(), but inside the test program, so that the tests can also reach the concrete
// class and its stored paths.
class HandlerObject : public ::testing::Test {
  protected:
    HandlerObject() {
        void* made = nullptr;
        EXPECT_EQ(wipewellmenu::GetClassObject(kClassId, com::ClassFactory::iid, &made), com::hr::kOk);
        // The call has already counted a reference for the pointer it hands out. adopt() takes
        // over that reference; counting another would keep the object alive for good.
        factory_ = com::Ptr<com::ClassFactory>::adopt(static_cast<com::ClassFactory*>(made));
        EXPECT_EQ(factory_->createInstance(nullptr, shell_ext::ShellExtensionInit::iid, &made),
                  com::hr::kOk);
        init_ = com::Ptr<shell_ext::ShellExtensionInit>::adopt(
            static_cast<shell_ext::ShellExtensionInit*>(made));
    }
    const std::vector<std::string>& Paths() {
        // The handler is reached through its ContextMenu base, from which the cast down to the
        // class is valid. The temporary pointer is released at the end of the statement, but init_
        // still holds the object, so the returned reference stays good.
        return static_cast<CShredContextMenu*>(init_.as<shell_ext::ContextMenu>().get())->Paths();
    }

    // Declared first, so it is built before the COM objects and destroyed after them; they live
    // entirely within the temporary machine.
    TempMachine machine_;
    com::Ptr<com::ClassFactory> factory_;
    com::Ptr<shell_ext::ShellExtensionInit> init_;
};

TEST_F(HandlerObject, InitializeTakesTheReadablePathsOfTheSelectionInOrder) {
    // The two lengths sit on either side of kMaxPathLength: 3 + 257 = 260 is one too many and the
    // path is dropped whole, while 3 + 256 = 259 just fits.
    const std::string tooLong = "C:\\" + std::string(257, 'x');  // 260 characters
    const std::string longest = "C:\\" + std::string(256, 'y');  // 259 characters
    auto selection = shell_ext::makeSelectionObject(
        {"C:\\b.txt", tooLong, "C:\\a\"b", "C:\\dir", longest});
    EXPECT_EQ(init_->initialize("", selection.get(), nullptr), com::hr::kOk);
    // Five entries go in and three come out: the overlong one and the one with a double quote are
    // skipped, and the others keep their order.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\b.txt", "C:\\dir", longest}));

    // A new selection replaces the old one; one without files, or none, fails.
    EXPECT_EQ(init_->initialize("", shell_ext::makeSelectionObject({"C:\\c"}).get(), nullptr),
              com::hr::kOk);
    EXPECT_EQ(Paths(), std::vector<std::string>{"C:\\c"});
    EXPECT_EQ(init_->initialize("", com::make<TextObject>().get(), nullptr), com::hr::kFail);
    // The failed call still emptied the list, because ReadDroppedPaths() clears it before asking
    // for the data.
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(init_->initialize("", nullptr, nullptr), com::hr::kFail);
}

TEST_F(HandlerObject, AnswersOnlyItsOwnInterfaces) {
    com::Ptr<shell_ext::ContextMenu> menu = init_.as<shell_ext::ContextMenu>();
    ASSERT_TRUE(menu);
    // IUnknown is the extension-init part; the context menu is the object itself.
    EXPECT_EQ(static_cast<void*>(menu.as<com::Unknown>().get()),
              static_cast<void*>(init_.get()));
    // Handler and factory are separate objects, so neither may answer for the other's interface.
    EXPECT_FALSE(menu.as<com::ClassFactory>());
    EXPECT_FALSE(factory_.as<shell_ext::ContextMenu>());
    EXPECT_EQ(factory_.as<com::Unknown>().get(), static_cast<com::Unknown*>(factory_.get()));

    // Starts as its own address, simply a value that is not null, so the null check below proves
    // that the failed call cleared it.
    void* object = &object;
    // A non-null first argument asks for the handler to be made as part of another object, which
    // the factory refuses.
    EXPECT_EQ(factory_->createInstance(init_.get(), shell_ext::ContextMenu::iid, &object),
              com::hr::kNoAggregation);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(wipewellmenu::GetClassObject(com::makeGuid("{00000000-1111-2222-3333-444444444444}"),
                             com::ClassFactory::iid, &object),
              com::hr::kClassNotAvailable);
    EXPECT_EQ(object, nullptr);

    // Without a menu nothing is added; the command text is never given.
    EXPECT_EQ(menu->addItems(nullptr, 0, 1, 10, 0), com::makeResult(0));
    std::string text = "unchanged";
    EXPECT_EQ(menu->commandText(0, shell_ext::commandtext::kVerb, &text), com::hr::kOk);
    EXPECT_EQ(text, "unchanged");
}

TEST(Registration, NineXFamilyWritesNoApprovalAndUnregistersCleanly) {
    TempMachine machine(platform::machine::versions::windows98());
    ASSERT_EQ(RegisterServer("C:\\G\\wipewellmenu.dll"), com::hr::kOk);
    // The approval key is not created at all on this system family; on the default machine the
    // registration does write an approval entry.
    EXPECT_FALSE(reg::root(reg::Root::LocalMachine).open(kApprovedKey));
    // The handler key is named after the extension, and its default value holds the class id that
    // leads the shell to the CLSID entry.
    EXPECT_EQ(reg::root(reg::Root::ClassesRoot)
                  .open("Folder\\shellex\\ContextMenuHandlers\\QuorvaneGrellonContextMenu")
                  .readString(""),
              "{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}");
    EXPECT_EQ(UnregisterServer(), com::hr::kOk);
    EXPECT_FALSE(reg::root(reg::Root::ClassesRoot).open("CLSID\\" + com::toString(kClassId)));
    // Nothing left to delete: the first key that cannot be deleted ends it.
    EXPECT_EQ(UnregisterServer(), com::hr::kRegisterClass);
}

TEST(Registration, AKeyThatCannotBeWrittenFailsTheRegistration) {
    TempMachine machine;
    // LocalMachine is where the approval entry goes, so registration cannot complete and must
    // report that instead of success.
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    EXPECT_EQ(RegisterServer("C:\\G\\wipewellmenu.dll"), com::hr::kRegisterClass);
}

}  // namespace
