// The built library as the shell meets it: registered by itself, created through the
// registry, handed a selection, asked for its item and told to run it; a recording program
// stands in for the shredder, so the exact command line and folder it gets can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/shell_selection.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/menu.h"
#include "wipewellmenu/wipewellmenu.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell_ext = platform::shell_ext;
using platform::testing::TempMachine;

// The folder name contains a blank, so the tests also cover a program path and working folder with
// one.
constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Grellon";
// The path the library is expected to write for itself when it registers; it has to match the
// place SetUpTestSuite() copies it to.
constexpr const char* kLibrary = "C:\\Program Files\\Quorvane\\Grellon\\wipewellmenu.dll";
constexpr const char* kClassKey = "CLSID\\{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}";
constexpr const char* kClsid = "{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}";

// Loads the real library once on a temporary machine and registers it anew before each test. The
// tests share the machine, the registry and the record of starts, so a test that needs a clean
// record has to delete it first.
class MenuLibrary : public ::testing::Test {
  protected:
    // One machine for the suite: the library reads the shredder's settings once per load.
    static void SetUpTestSuite() {
        machine_ = new TempMachine();
        // host() gives the real directory that stands for the Windows path, which the file system
        // calls need.
        const std::filesystem::path folder = machine_->host(kFolder);
        std::filesystem::create_directories(folder / "Lang");
        std::filesystem::copy_file(WIPEWELLMENU_LIBRARY, folder / "wipewellmenu.dll");
        machine_->writeFile(std::string(kFolder) + "\\Lang\\Custom.ini",
                            "[Grellon Language Pack]\r\n9606=Sicher entfernen\r\n");
        // Records the command line and working folder of each start.
        const std::filesystem::path recorder = folder / "wipewell.exe";
        // The script appends one line for each start, the command line and the working folder with
        // a bar between them, to started.txt in its own folder. It finds that folder from $0, so
        // the record does not depend on the working folder being tested.
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s|%s\\n' \"$QUORVANE_COMMAND_LINE\" "
                                   "\"$(pwd)\" >> \"$(dirname \"$0\")/started.txt\"\n";
        // Sets the execute permission, without which the script could not be started as a program.
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        const reg::Key settings = reg::root(reg::Root::CurrentUser)
                                      .create("Software\\Quorvane Grellon\\Shredder");
        // The settings must be in place before the library is loaded below, since they are read
        // only once per load.
        settings.setString("AppPath", kFolder);
        settings.setString("Language", "Custom");
        // Begins as a failure, so the assertion below passes only if load() really reports
        // success.
        com::HResult loaded = com::hr::kFail;
        library_ = com::Library::load(folder / "wipewellmenu.dll", loaded).get();
        ASSERT_EQ(loaded, com::hr::kOk);
    }
    static void TearDownTestSuite() {
        delete machine_;
        machine_ = nullptr;
    }

    void SetUp() override {
        // If the suite's setup failed there is no library, and the test ends here instead of
        // calling through a null pointer.
        ASSERT_NE(library_, nullptr);
        // Registering before each test lets the tests run in any order, even after one that
        // unregisters the library.
        ASSERT_EQ(Call<com::entry::RegisterServer>(com::entry::kRegisterServer), com::hr::kOk);
    }

    // Calls an entry point that takes no arguments. A missing export comes back as
    // kProcedureNotFound, so the test fails with a readable code rather than crashing.
    template <class Fn>
    static com::HResult Call(const char* entry) {
        Fn fn = library_->entryPoint<Fn>(entry);
        return fn == nullptr ? com::hr::kProcedureNotFound : fn();
    }
    static com::HResult CanUnload() {
        // kOk means that nothing holds the library any more, kOkFalse that an object made by it is
        // still alive.
        return Call<com::entry::CanUnloadNow>(com::entry::kCanUnloadNow);
    }
    static std::string ClassesValue(const std::string& key, std::string_view name) {
        // A missing key or value becomes "(none)", which shows up plainly in a failed comparison.
        return reg::root(reg::Root::ClassesRoot).open(key).readString(name).value_or("(none)");
    }
    // The starts recorded so far, once `count` of them are there.
    static std::string Starts(std::size_t count) {
        const std::filesystem::path file = machine_->host(kFolder) / "started.txt";
        // The recorder is a separate process, so its line may arrive after invoke() has returned.
        // The loop looks up to 500 times with 20 ms between, about 10 seconds, before giving up.
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            const std::string all = text.str();
            // Line ends are counted because the script writes one at the end of each record; the
            // file merely existing would not show that a record is complete.
            if (static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) >= count) {
                return all;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "(no start)";
    }

    static TempMachine* machine_;
    // Libraries stay loaded for the life of the process.
    static com::Library* library_;
};
TempMachine* MenuLibrary::machine_ = nullptr;
com::Library* MenuLibrary::library_ = nullptr;

TEST_F(MenuLibrary, RegistersItsExactValuesAndRemovesThemAgain) {
    EXPECT_EQ(ClassesValue(kClassKey, ""), "QuorvaneGrellonContextMenu");
    EXPECT_EQ(ClassesValue(std::string(kClassKey) + "\\InProcServer32", ""), kLibrary);
    EXPECT_EQ(ClassesValue(std::string(kClassKey) + "\\InProcServer32", "ThreadingModel"),
              "Apartment");
    // The shell looks under "*" for files and under "Folder" for folders, so the handler needs an
    // entry in both places.
    for (const char* owner : {"*", "Folder"}) {
        EXPECT_EQ(ClassesValue(std::string(owner) +
                                   "\\shellex\\ContextMenuHandlers\\QuorvaneGrellonContextMenu",
                               ""),
                  kClsid)
            << owner;
    }
    const reg::Key approved =
        reg::root(reg::Root::LocalMachine).open(wipewellmenu::kApprovedKey);
    // Here the class id is the name of the value and the extension's name its data, the reverse of
    // the handler keys above.
    EXPECT_EQ(approved.readString(kClsid), "QuorvaneGrellonContextMenu");
    // Every value is a plain string.
    reg::Value value;
    ASSERT_EQ(reg::root(reg::Root::ClassesRoot).open(kClassKey).readValue("", value),
              reg::Status::Success);
    EXPECT_EQ(value.type, reg::ValueType::String);
    ASSERT_EQ(approved.readValue(kClsid, value), reg::Status::Success);
    EXPECT_EQ(value.type, reg::ValueType::String);

    ASSERT_EQ(Call<com::entry::UnregisterServer>(com::entry::kUnregisterServer), com::hr::kOk);
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    EXPECT_FALSE(classes.open(kClassKey));
    EXPECT_FALSE(classes.open("*\\shellex\\ContextMenuHandlers\\QuorvaneGrellonContextMenu"));
    EXPECT_FALSE(classes.open("Folder\\shellex\\ContextMenuHandlers\\QuorvaneGrellonContextMenu"));
    // Looks for the value and not the key, because the approval key is shared with other shell
    // extensions and may well remain.
    EXPECT_FALSE(reg::root(reg::Root::LocalMachine)
                     .open(wipewellmenu::kApprovedKey)
                     .readString(kClsid)
                     .has_value());
}

TEST_F(MenuLibrary, ShellCreatesItAddsTheItemAndStartsTheShredderWithTheSelection) {
    // Checked before anything is created, so that the kOkFalse below can only come from the new
    // handler.
    ASSERT_EQ(CanUnload(), com::hr::kOk);
    {
        com::Ptr<shell_ext::ShellExtensionInit> init;
        ASSERT_EQ(com::createInstance(wipewellmenu::kClassId, init), com::hr::kOk);
        EXPECT_EQ(CanUnload(), com::hr::kOkFalse);
        const auto selection = shell_ext::makeSelectionObject(
            {"C:\\docs\\a.txt", "C:\\Program Files\\b c.doc", "C:\\docs\\old"});
        ASSERT_EQ(init->initialize("C:\\docs", selection.get(), nullptr), com::hr::kOk);

        com::Ptr<shell_ext::ContextMenu> menu = init.as<shell_ext::ContextMenu>();
        ASSERT_TRUE(menu);
        platform::ui::Menu popup;
        popup.append(1, "Open");
        popup.append(2, "Properties");
        // Position 1 lies between the two items already there, and 100 is the first free command
        // number. The new item must therefore be found at index 1 with id 100, and "Properties"
        // moves to index 2.
        EXPECT_EQ(menu->addItems(&popup, 1, 100, 200, shell_ext::menuflags::kNormal),
                  com::makeResult(1));
        ASSERT_EQ(popup.count(), 3);
        EXPECT_EQ(popup.itemAt(1)->id, 100u);
        EXPECT_EQ(popup.itemAt(1)->text, "Sicher entfernen");

        // A verb given by name starts nothing; the item's offset starts the shredder.
        shell_ext::InvokeRequest byName;
        byName.verb = 0x12340000;
        byName.verbName = "delete";
        EXPECT_EQ(menu->invoke(byName), com::hr::kOk);
        // A request left at its defaults carries no name, so invoke() goes on to start the
        // shredder.
        EXPECT_EQ(menu->invoke(shell_ext::InvokeRequest{}), com::hr::kOk);
        const std::string folder = machine_->host(kFolder).string();
        // The command line holds just the quoted paths, without the program's own path. After the
        // bar comes the working folder, which must be the program folder and not the folder of the
        // selection.
        EXPECT_EQ(Starts(1),
                  "\"C:\\docs\\a.txt\" \"C:\\Program Files\\b c.doc\" "
                  "\"C:\\docs\\old\"|" +
                      folder + "\n");
    }
    // Every factory and handler released: the library may go.
    EXPECT_EQ(CanUnload(), com::hr::kOk);
}

TEST_F(MenuLibrary, AnEmptySelectionStartsNothingAndAHeldFactoryKeepsTheLibrary) {
    com::Ptr<com::ClassFactory> factory;
    auto getClassObject =
        library_->entryPoint<com::entry::GetClassObject>(com::entry::kGetClassObject);
    ASSERT_EQ(getClassObject(&wipewellmenu::kClassId, &com::ClassFactory::iid, factory.putVoid()),
              com::hr::kOk);
    EXPECT_EQ(factory->lockServer(true), com::hr::kOk);
    // The lock is undone at once, so the kOkFalse that follows is due to the held factory alone.
    factory->lockServer(false);
    EXPECT_EQ(CanUnload(), com::hr::kOkFalse);

    com::Ptr<shell_ext::ContextMenu> menu;
    ASSERT_EQ(factory->createInstance(nullptr, shell_ext::ContextMenu::iid, menu.putVoid()),
              com::hr::kOk);
    // With the factory gone the handler is the only object left, and it has to keep the library
    // loaded by itself.
    factory.reset();
    EXPECT_EQ(CanUnload(), com::hr::kOkFalse);
    const std::filesystem::path record = machine_->host(kFolder) / "started.txt";
    // The suite shares one record file, so a line left by an earlier test would make the final
    // check fail.
    std::filesystem::remove(record);
    EXPECT_EQ(menu->invoke(shell_ext::InvokeRequest{}), com::hr::kOk);  // never initialised
    menu.reset();
    EXPECT_EQ(CanUnload(), com::hr::kOk);
    // Nothing signals that a start did not happen, so an unwanted one is given 200 ms to leave its
    // record before the file is looked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
