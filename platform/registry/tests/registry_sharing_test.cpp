// Several processes (and several stores in one process) sharing one registry.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/machine.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/temp_machine.h"
#include "registry_hive.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Status;

namespace {

// Four writers, three helper processes and this one, each add 40 values under their own prefix to
// one key of the same user. A writer that saved a copy read before another's change would drop
// that change, so the final count and lookups would fail.
TEST(RegistrySharing, WritersInSeveralProcessesAtOnceLoseNoValue) {
    platform::testing::TempFolder temp;
    const int count = 40;
    std::vector<platform::process::Process> children;
    for (const char* prefix : {"first", "second", "third"}) {
        std::error_code ec;
        children.push_back(platform::process::start(
            QV_TEST_HELPER,
            {"reg-write", temp.path().string(), "alice", prefix, std::to_string(count)}, ec));
        ASSERT_TRUE(children.back()) << ec.message();
    }
    // This process writes into the same key at the same time.
    reg::Store store(temp.path(), "alice");
    // The create call runs on each pass, so opening the now existing key races with the children's
    // writes as well as setting the value does.
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(store.root(Root::CurrentUser)
                      .create("Software\\Shared")
                      .setDword("own" + std::to_string(i), static_cast<std::uint32_t>(i)),
                  Status::Success);
    }
    // The children may still be writing when the loop above ends, so the totals are right only
    // after all three have exited.
    for (platform::process::Process& child : children) {
        EXPECT_EQ(child.wait(), 0);
    }
    reg::Key key = store.root(Root::CurrentUser).open("Software\\Shared");
    ASSERT_TRUE(key);
    // Three children and this process with 40 values each make 160. The prefixes differ, so no
    // writer overwrites another's names.
    EXPECT_EQ(key.values().size(), 4u * count);
    for (const char* prefix : {"first", "second", "third", "own"}) {
        for (int i = 0; i < count; ++i) {
            // The default 999 lies outside the stored range 0 to 39, so a missing value cannot
            // pass for a stored one.
            EXPECT_EQ(key.getDword(prefix + std::to_string(i), 999), static_cast<std::uint32_t>(i))
                << prefix << i;
        }
    }
}

// Two stores over one folder keep separate state, so the reader can learn of the writer's changes
// only from the hive file.
TEST(RegistrySharing, ReadersSeeEveryChangeOfAnotherWriter) {
    platform::testing::TempFolder temp;
    reg::Store reader(temp.path(), "alice");
    reg::Store writer(temp.path(), "alice");
    // This root handle is taken before "Software" exists and is kept throughout. Each check opens
    // "Software" through it again.
    reg::Key readKey = reader.root(Root::LocalMachine);
    reg::Key writeKey = writer.root(Root::LocalMachine).create("Software");
    ASSERT_TRUE(writeKey);
    // Changes of the same size in quick succession look alike to the file system; the reader
    // must still see each of them.
    for (std::uint32_t i = 0; i < 20; ++i) {
        ASSERT_EQ(writeKey.setDword("Value", i), Status::Success);
        ASSERT_EQ(readKey.open("Software").getDword("Value", 999), i);
    }
    ASSERT_EQ(writeKey.deleteValue("Value"), Status::Success);
    // readDword gives an empty optional for a missing value, which getDword would hide behind its
    // default.
    EXPECT_FALSE(readKey.open("Software").readDword("Value").has_value());

    // An edit of the file by hand is seen as well.
    ASSERT_FALSE(platform::replaceFile(reader.hiveFile(Root::LocalMachine),
                                       "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE\\Software]\n"
                                       "\"Edited\" = sz \"by hand\"\n"));
    EXPECT_EQ(readKey.open("Software").getString("Edited"), "by hand");
    // This handle was opened before the file was replaced. It keeps working because the new text
    // still holds its key, but the writer's store has to give up the contents it wrote itself.
    EXPECT_EQ(writeKey.getString("Edited"), "by hand");
}

// Reading the hive before every change would keep the data right but be slow, so this test counts
// the parses as well as checking the values.
TEST(RegistrySharing, AChangeReadsTheHiveAgainOnlyWhenAnotherWriterChangedIt) {
    platform::testing::TempFolder temp;
    reg::Store setup(temp.path(), "alice");
    // The hive has to exist before the measured store starts, so that its first access really has
    // a file to parse.
    ASSERT_EQ(setup.root(Root::CurrentUser).create("Software\\Shared").setDword("laid", 1),
              Status::Success);

    // A run of changes reads the hive once, however many there are.
    reg::Store store(temp.path(), "alice");
    // The counter belongs to no single store, so the checks use differences, and no other store
    // may read a hive between two readings. Taking the start here leaves out whatever setup
    // caused.
    const std::uint64_t start = reg::detail::parseCount();
    reg::Key key = store.root(Root::CurrentUser).create("Software\\Shared");
    ASSERT_TRUE(key);
    for (std::uint32_t i = 0; i < 60; ++i) {
        ASSERT_EQ(key.setDword("own" + std::to_string(i), i), Status::Success);
    }
    EXPECT_EQ(reg::detail::parseCount() - start, 1u);

    // Another process's changes are read before the next change, and none is lost.
    std::error_code ec;
    platform::process::Process child = platform::process::start(
        QV_TEST_HELPER, {"reg-write", temp.path().string(), "alice", "other", "5"}, ec);
    ASSERT_TRUE(child) << ec.message();
    // Waiting for the child puts its five values in the file before the next change here.
    ASSERT_EQ(child.wait(), 0);
    const std::uint64_t afterOther = reg::detail::parseCount();
    ASSERT_EQ(key.setDword("last", 1), Status::Success);
    EXPECT_EQ(reg::detail::parseCount() - afterOther, 1u);
    ASSERT_EQ(key.setDword("later", 1), Status::Success);
    // Still 1: the store's own write of "last" does not count as a change by another writer, so
    // "later" needs no new parse.
    EXPECT_EQ(reg::detail::parseCount() - afterOther, 1u);

    reg::Store fresh(temp.path(), "alice");
    reg::Key written = fresh.root(Root::CurrentUser).open("Software\\Shared");
    // One value from setup, 60 from the loop, 5 from the child, and "last" and "later" make 68.
    // The fresh store has nothing in memory, so this is what the file holds.
    EXPECT_EQ(written.values().size(), 1u + 60u + 5u + 2u);
    EXPECT_EQ(written.getDword("own59", 999), 59u);
    EXPECT_EQ(written.getDword("other4", 999), 4u);
    EXPECT_EQ(written.getDword("laid", 999), 1u);

    // A change refused on the way to the file is not kept in memory either.
    platform::setReplaceFault(
        [](const std::filesystem::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    EXPECT_EQ(key.setDword("refused", 1), Status::RegistryIoFailed);
    // The fault stays in force until it is cleared, and the change to "kept" below has to reach
    // the file.
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(key.readDword("refused").has_value());
    // Had "refused" stayed in the store's memory, this successful change would have carried it
    // into the file, where the next check would find it.
    ASSERT_EQ(key.setDword("kept", 1), Status::Success);
    EXPECT_FALSE(fresh.root(Root::CurrentUser).open("Software\\Shared").readDword("refused"));
}

TEST(RegistrySharing, ATemporaryHiveLeftByAKilledWriterGoesWithTheNextChange) {
    platform::testing::TempFolder temp;
    reg::Store store(temp.path(), "alice");
    reg::Key hklm = store.root(Root::LocalMachine);
    ASSERT_EQ(hklm.create("Software").setDword("before", 1), Status::Success);

    // A writer killed after its new hive is written, before it replaces the old one.
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child makes its own store and ends by the signal or by _exit, so it cannot run on into
    // the parent's half of the test.
    if (writer == 0) {
        platform::setReplaceInterruption([](const std::filesystem::path&) { ::raise(SIGKILL); });
        reg::Store killed(temp.path(), "alice");
        killed.root(Root::LocalMachine).create("Software").setDword("lost", 1);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // A normal exit would mean the interruption hook was not reached and the change ran to its
    // end, so the rest would test nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The folder is listed anew on each call, so the same lambda serves before and after the
    // cleaning change.
    auto temporaries = [&temp] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".HKLM.hive.tmp", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    };
    ASSERT_EQ(temporaries().size(), 1u);
    // The temporary name carries the writer's process id: for process 4321 it starts with
    // ".HKLM.hive.tmp4321.".
    EXPECT_EQ(temporaries()[0].rfind(".HKLM.hive.tmp" + std::to_string(writer) + ".", 0), 0u);
    EXPECT_FALSE(hklm.open("Software").readDword("lost").has_value());

    ASSERT_EQ(hklm.open("Software", reg::Access::All).setDword("after", 1), Status::Success);
    // The change removed the dead writer's file and left no temporary of its own.
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(hklm.open("Software").getDword("before", 0), 1u);
    EXPECT_EQ(hklm.open("Software").getDword("after", 0), 1u);
}

TEST(RegistrySharing, OneStoreServesSeveralThreadsAtOnce) {
    platform::testing::TempFolder temp;
    reg::Store store(temp.path(), "alice");
    const int threads = 4;
    const int count = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // workers run.
        workers.emplace_back([&store, t] {
            const std::string own = "thread" + std::to_string(t);
            for (int i = 0; i < count; ++i) {
                reg::Key key = store.root(Root::CurrentUser).create("Software\\Shared");
                EXPECT_EQ(key.setDword(own + "_" + std::to_string(i), static_cast<std::uint32_t>(i)),
                          Status::Success);
                EXPECT_EQ(key.getDword(own + "_" + std::to_string(i), 999),
                          static_cast<std::uint32_t>(i));
                // The results are dropped; these reads are here to overlap with the writes of the
                // other threads.
                store.root(Root::CurrentUser).open("Software").subKeyNames();
                key.values();
            }
            reg::Key shared = store.root(Root::CurrentUser).open("Software\\Shared", reg::Access::All);
            EXPECT_EQ(shared.deleteValue(own + "_0"), Status::Success);
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    // Each of the 4 threads writes 25 values and deletes its "_0", which leaves 4 * 24 = 96.
    EXPECT_EQ(store.root(Root::CurrentUser).open("Software\\Shared").values().size(),
              static_cast<std::size_t>(threads * (count - 1)));
}

TEST(RegistrySharing, TheProcessStoreOutlivesAMachineResetOnAnotherThread) {
    platform::testing::TempMachine machine;
    std::atomic<bool> done{false};
    std::thread resetter([&done] {
        while (!done) {
            platform::machine::reset();
        }
    });
    for (int i = 0; i < 100; ++i) {
        // The store handed out stays usable though a reset replaces it meanwhile.
        reg::Store& store = reg::current();
        // Ten uses of one reference give the other thread time to reset the machine between them.
        // The checks do not return early on failure, since leaving with the thread still joinable
        // would terminate the process.
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(store.userName(), "Tester");
            EXPECT_EQ(store.root(Root::CurrentUser).open("Software").status(),
                      Status::FileNotFound);
        }
    }
    // The flag has to be set before the join, or the resetting loop would never end.
    done = true;
    resetter.join();
}

}  // namespace
