// The window bus between real processes on a temporary machine root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/bus.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

namespace bus = platform::bus;
namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

constexpr ui::MessageId kBrowsersClosed = 0x8016;

class BusTest : public ::testing::Test {
  protected:
    // The process id in the path keeps test processes that run at the same time out of each
    // other's folders.
    BusTest() {
        // A deep folder, so the socket path is longer than a socket address holds.
        root_ = fs::temp_directory_path() / ("qv-bus-" + std::to_string(::getpid())) /
                std::string(90, 'r');
        fs::create_directories(root_);
    }
    ~BusTest() override {
        ui::destroyAllWindows();
        ui::clearMessageQueue();
        // root_ is the long-named leaf, so removing its parent takes away the whole per-process
        // folder.
        fs::remove_all(root_.parent_path());
    }
    fs::path root_;
};

ui::CreateParams hidden(std::string title) {
    ui::CreateParams s;
    s.className = "HiddenWindow";
    s.text = std::move(title);
    return s;
}

TEST_F(BusTest, AnotherProcessFindsTheWindowByTitleAndPostsToIt) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // Stays 1 unless the handler runs, so an exit status of 22 proves that the posted message
        // was dispatched inside the child. The inner block ends before _exit, which runs no
        // destructors of its own, so the window and the endpoint are torn down first.
        int code = 1;
        {
            ui::Window w;
            w.on(kBrowsersClosed, [&](ui::WParam, ui::LParam) {
                code = 22;
                return 0;
            });
            bus::Endpoint endpoint(root_);
            if (w.create(hidden("Quorvane Popup Blocker")) && endpoint.listening()) {
                // Written only once the window exists and the endpoint listens, so the parent
                // cannot search too early.
                [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
                ui::runUntil([&] { return code == 22; });
            }
        }
        ::_exit(code);
    }
    ::close(ready[1]);
    char c = 0;
    // Blocks until the child is ready. The parent has closed its own write end, so a child that
    // exits without writing yields end of file, and the read returns 0 and fails the test instead
    // of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    auto found = bus::findWindow("Quorvane Popup Blocker", root_);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->process(), static_cast<std::uint32_t>(child));
    // Titles match case-sensitively.
    EXPECT_FALSE(bus::findWindow("quorvane popup blocker", root_).has_value());
    EXPECT_TRUE(bus::postMessage(*found, kBrowsersClosed, 0, 0, root_));
    int status = 0;
    // Waiting for the exit here makes sure the process is gone before the lookups below expect to
    // find nothing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 22);
    // The process is gone: its window cannot be found or posted to, and its socket is cleared.
    EXPECT_FALSE(bus::findWindow("Quorvane Popup Blocker", root_).has_value());
    EXPECT_FALSE(bus::postMessage(*found, kBrowsersClosed, 0, 0, root_));
}

TEST_F(BusTest, OwnWindowsAreListedWithTheirCurrentTitles) {
    bus::Endpoint endpoint(root_);
    ASSERT_TRUE(endpoint.listening()) << endpoint.error().message();
    ui::Window w;
    ASSERT_TRUE(w.create(hidden("first\ttitle")));
    // Changed after creation, so the listing has to report the present title. The tab and the
    // newline check that control characters come through unaltered.
    w.setText("second\ntitle");
    auto windows = bus::listWindows(root_);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "second\ntitle");
    EXPECT_EQ(windows[0].className, "HiddenWindow");
    int seen = 0;
    w.on(ui::msg::kUser + 5, [&](ui::WParam, ui::LParam) { return ++seen; });
    EXPECT_TRUE(bus::postMessage(windows[0].handle, ui::msg::kUser + 5, 0, 0, root_));
    // Posting only reports acceptance; the handler's count is checked after the queue has been
    // pumped.
    ui::pumpMessages();
    EXPECT_EQ(seen, 1);
}

TEST_F(BusTest, RefusesARendezvousFolderOthersCanReach) {
    std::error_code error;
    fs::path folder = bus::rendezvousFolder(root_, error);
    ASSERT_FALSE(error);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder.c_str(), 0755);
    // The folder now exists with mode 0755, open to group and others, so the second call must
    // report an error rather than accept it.
    bus::rendezvousFolder(root_, error);
    EXPECT_EQ(error, std::make_error_code(std::errc::permission_denied));
    bus::Endpoint endpoint(root_);
    EXPECT_FALSE(endpoint.listening());
    EXPECT_TRUE(bus::listWindows(root_).empty());
}

}  // namespace
