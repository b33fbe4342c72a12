/*
 * Exercises creation of COM objects from what the registry says about a class, from program name
 * to class id to library path to live object. The fixture installs a real server library on a
 * temporary machine, and the tests then add or replace registry entries to steer creation into
 * success or one particular failure. Each failing stage has its own result code, so the checks pin
 * down how far creation got. The last test also watches the library's own attach and detach events
 * through a file named in the environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "com_test_server.h"
#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace com = platform::com;
namespace registry = platform::registry;

namespace {

// A machine with the test server installed as C:\WINDOWS\system32\accum.dll and registered
// under two ProgIDs.
class ComCreateTest : public ::testing::Test {
protected:
    // Lays out the chain that creation walks: Test.Accumulator leads by CurVer to
    // Test.Accumulator.1, whose CLSID key gives the class id, whose InprocServer32 key gives the
    // library path. Only the versioned name holds the class id itself, so a lookup by the plain
    // name has to take the extra step.
    void SetUp() override {
        auto system = machine_.host("C:\\WINDOWS\\system32");
        std::filesystem::copy_file(COM_TEST_SERVER, system / "accum.dll");
        std::string clsid = com::toString(accumulator::kClsid);
        auto classes = registry::root(registry::Root::ClassesRoot);
        classes.create("Test.Accumulator.1\\CLSID").setString("", clsid);
        classes.create("Test.Accumulator\\CurVer").setString("", "Test.Accumulator.1");
        classes.create("CLSID\\" + clsid + "\\InprocServer32")
            .setString("", "C:\\WINDOWS\\system32\\accum.dll");
    }

    // A second call for the same class replaces its path, which lets one class id be led through
    // several outcomes in turn.
    void registerServer(const com::Guid& clsid, std::string_view path) {
        registry::root(registry::Root::ClassesRoot)
            .create("CLSID\\" + com::toString(clsid) + "\\InprocServer32")
            .setString("", path);
    }

    platform::testing::TempMachine machine_;
};

}  // namespace

TEST_F(ComCreateTest, ProgIdsNameTheirClass) {
    com::Guid clsid;
    EXPECT_EQ(com::classIdFromProgId("Test.Accumulator.1", clsid), com::hr::kOk);
    EXPECT_EQ(clsid, accumulator::kClsid);
    // Cleared so that the next comparison cannot pass on the id left by the first lookup.
    clsid = {};
    EXPECT_EQ(com::classIdFromProgId("TEST.ACCUMULATOR", clsid), com::hr::kOk);  // by CurVer
    EXPECT_EQ(clsid, accumulator::kClsid);

    registry::root(registry::Root::ClassesRoot).create("Broken\\CLSID").setString("", "{123}");
    // CurVer names its own key here, so a lookup that followed it without a limit would never
    // return.
    registry::root(registry::Root::ClassesRoot).create("Loop\\CurVer").setString("", "Loop");
    for (const char* bad : {"", "Missing.Class", "Test\\Accumulator", "Broken", "Loop"}) {
        EXPECT_EQ(com::classIdFromProgId(bad, clsid), com::hr::kInvalidClassString) << bad;
    }
}

TEST_F(ComCreateTest, CreatesThroughTheRegisteredLibrary) {
    com::Ptr<com::Dispatch> object;
    ASSERT_EQ(com::createInstance("Test.Accumulator", object), com::hr::kOk);
    com::DispatchDriver driver(object);
    driver.call(accumulator::kAdd, {com::Variant::fromI4(41)});
    // The member returns the running total, 41 + 1 = 42, which shows that both calls reached the
    // same object.
    EXPECT_EQ(driver.call(accumulator::kAdd, {com::Variant::fromI4(1)}).i4(), 42);

    // A bare file name is looked for in the system folder.
    registerServer(accumulator::kClsid, "\"accum.dll\"");
    // Released first, so that the final check can only be met by a newly created object. The
    // registered path is also in quotes, which have to be stripped before the file is looked up.
    object.reset();
    EXPECT_EQ(com::createInstance(accumulator::kClsid, object), com::hr::kOk);
    EXPECT_TRUE(object);
}

TEST_F(ComCreateTest, TellsWhyAClassCannotBeMade) {
    const com::Guid other = com::makeGuid("{00000000-1111-2222-3333-444444444444}");
    com::Ptr<com::Dispatch> object;
    // An unregistered class id and an unknown program name fail differently: the first has no
    // library entry, the second never yields a class id at all.
    EXPECT_EQ(com::createInstance(other, object), com::hr::kClassNotRegistered);
    EXPECT_EQ(com::createInstance("Missing.Class", object), com::hr::kInvalidClassString);

    registerServer(other, "C:\\WINDOWS\\system32\\missing.dll");
    EXPECT_EQ(com::createInstance(other, object), com::hr::kModuleNotFound);
    machine_.writeFile("C:\\WINDOWS\\system32\\text.dll", "not a library");
    registerServer(other, "C:\\WINDOWS\\system32\\text.dll");
    EXPECT_EQ(com::createInstance(other, object), com::hr::kErrorInLibrary);
    // The library is there but serves other classes only.
    registerServer(other, "C:\\WINDOWS\\system32\\accum.dll");
    EXPECT_EQ(com::createInstance(other, object), com::hr::kClassNotAvailable);
    // None of the failures above may leave anything in the output pointer.
    EXPECT_FALSE(object);
}

TEST_F(ComCreateTest, ALibraryMayRefuseToBeLoaded) {
    const auto events = machine_.root() / "events.txt";
    auto system = machine_.host("C:\\WINDOWS\\system32");
    // A copy under its own name keeps this load apart from that of accum.dll.
    std::filesystem::copy_file(COM_TEST_SERVER, system / "refusing.dll");
    const com::Guid other = com::makeGuid("{00000000-1111-2222-3333-555555555555}");
    registerServer(other, "C:\\WINDOWS\\system32\\refusing.dll");
    ::setenv("QV_COM_TEST_EVENTS", events.c_str(), 1);
    ::setenv("QV_COM_TEST_REFUSE", "1", 1);
    com::Ptr<com::Dispatch> object;
    EXPECT_EQ(com::createInstance(other, object), com::hr::kDllInitFailed);
    ::unsetenv("QV_COM_TEST_REFUSE");
    // Opens the file afresh on each call, so the second reading includes what was written after
    // the first.
    auto read = [&] {
        std::ifstream in(events);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A refused load is still followed by a detach, and the library does not stay loaded: the next
    // creation attaches it again.
    EXPECT_EQ(read(), "attach\ndetach\n");
    EXPECT_EQ(com::describe(com::hr::kDllInitFailed),
              "A dynamic link library (DLL) initialization routine failed.");

    // Loaded the next time, and told once.
    EXPECT_EQ(com::createInstance(other, object), com::hr::kClassNotAvailable);
    // The class is not one the library serves, so both calls fail, but the second must find the
    // library already loaded and add no further attach line.
    EXPECT_EQ(com::createInstance(other, object), com::hr::kClassNotAvailable);
    ::unsetenv("QV_COM_TEST_EVENTS");
    EXPECT_EQ(read(), "attach\ndetach\nattach\n");
}
