// The end of the session in the programs: real processes on a temporary machine publish a
// window each, are asked whether the session may end, told that it ends or goes on, and ended;
// the host's ending signal gives a program's own windows the same messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/session.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui.h"

namespace {

namespace session = platform::session;
namespace ui = platform::ui;

constexpr ui::LResult kBusy = 2;

std::string readAll(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

void append(const std::filesystem::path& file, const std::string& line) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    [[maybe_unused]] auto n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// A program with one window titled `title`, whose answer to the query is `answer` (kBusy: it
// never answers, as a window whose program is at work); each message of the end of the
// session is written to `log` ("query <lParam in hex>", "end <wParam>"). It is this test program started anew (a forked copy would carry this
// process's window model), told what to be by the environment, and it says on `ready` once its
// window is published.
int runProgram(const char* what) {
    std::istringstream fields(what);
    std::string title, answerText, log, readyText;
    std::getline(fields, title, '\n');
    std::getline(fields, answerText, '\n');
    std::getline(fields, log, '\n');
    std::getline(fields, readyText, '\n');
    const ui::LResult answer = std::stol(answerText);
    const int ready = std::stoi(readyText);
    session::ProgramSession published(true);
    ui::Window w;
    w.on(session::kQueryEndSession, [&](ui::WParam, ui::LParam l) {
        char text[32];
        std::snprintf(text, sizeof text, "query %lx\n", static_cast<unsigned long>(l));
        append(log, text);
        while (answer == kBusy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return answer;
    });
    w.on(session::kEndSession, [&](ui::WParam wp, ui::LParam) {
        append(log, "end " + std::to_string(wp) + "\n");
        return ui::LResult{0};
    });
    ui::CreateParams params;
    params.className = "HiddenWindow";
    params.text = title;
    if (w.create(params)) {
        [[maybe_unused]] auto n = ::write(ready, "r", 1);
        ::close(ready);
        ui::runUntil([] { return false; });
    }
    return 3;
}

const char* const kProgramVariable = "QV_SESSION_TEST_PROGRAM";
// Runs before the tests when this is a started program.
[[maybe_unused]] const int kGProgram = [] {
    if (const char* what = std::getenv(kProgramVariable)) {
        std::_Exit(runProgram(what));
    }
    return 0;
}();

class Program {
  public:
    Program(const std::string& title, ui::LResult answer, std::filesystem::path log)
        : log_(std::move(log)) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const std::string what = title + "\n" + std::to_string(answer) + "\n" + log_.string() +
                                 "\n" + std::to_string(ready[1]) + "\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::setenv(kProgramVariable, what.c_str(), 1);
            ::execl("/proc/self/exe", "session-test-program", static_cast<char*>(nullptr));
            std::_Exit(4);
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
    }
    ~Program() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    std::string log() const { return readAll(log_); }
    // The exit code once the program ended; -1 when it is still running after 10 s.
    int waitForEnd() {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST(SessionEnd, EveryProgramIsAskedAndARefusalKeepsTheSessionUnlessForced) {
    platform::testing::TempMachine machine;
    const auto logA = machine.root() / "a.log";
    const auto logB = machine.root() / "b.log";

    // Both agree: each is told the session ends, and ends.
    {
        Program a("Agrees", 1, logA);
        Program b("Also agrees", 1, logB);
        EXPECT_EQ(session::requestEnd(session::flags::kLogOff, 0), session::Status::Success);
        EXPECT_EQ(a.waitForEnd(), 0);
        EXPECT_EQ(b.waitForEnd(), 0);
        EXPECT_EQ(a.log(), "query 80000000\nend 1\n");
        EXPECT_EQ(b.log(), "query 80000000\nend 1\n");
    }
    std::filesystem::remove(logA);
    std::filesystem::remove(logB);

    // One refuses: the asking stops there, those that agreed hear that the session goes on,
    // nobody ends, and the refusal is recorded. A forced restart then ends both.
    Program a("Agrees", 1, logA);
    Program b("Refuses\tto end", 0, logB);
    EXPECT_EQ(session::requestEnd(session::flags::kLogOff, 0), session::Status::Success);
    EXPECT_EQ(b.log(), "query 80000000\n");
    const std::string seenByA = a.log();
    EXPECT_TRUE(seenByA.empty() || seenByA == "query 80000000\nend 0\n") << seenByA;
    EXPECT_TRUE(a.running());
    EXPECT_TRUE(b.running());

    ASSERT_EQ(session::enableShutdownPrivilege(), session::Status::Success);
    const std::uint32_t forced =
        session::flags::kShutdown | session::flags::kReboot | session::flags::kForce;
    EXPECT_EQ(session::requestEnd(forced, 7), session::Status::Success);
    EXPECT_EQ(a.waitForEnd(), 0);
    EXPECT_EQ(b.waitForEnd(), 0);
    EXPECT_TRUE(a.log().ends_with("query 0\nend 1\n")) << a.log();
    EXPECT_EQ(b.log(), "query 80000000\nquery 0\nend 1\n");

    const auto requests = session::recordedRequests();
    ASSERT_EQ(requests.size(), 5u);
    const std::string refuser = "\"Refuses to end\" (process " + std::to_string(b.pid()) + ")";
    EXPECT_EQ(requests[1].action, "log off");
    EXPECT_EQ(requests[2].action, "refused log off");
    EXPECT_EQ(requests[2].refusedBy, refuser);
    EXPECT_EQ(requests[3].action, "restart");
    EXPECT_EQ(requests[3].refusedBy, "");
    EXPECT_EQ(requests[4].action, "refused restart");
    EXPECT_EQ(requests[4].flags, forced);
    EXPECT_EQ(requests[4].reason, 7u);
    EXPECT_EQ(requests[4].refusedBy, refuser);
}

// The host ending the logon (SIGTERM), Ctrl+C in the program's terminal and the terminal going
// away give the program's windows the end of the session before it ends.
TEST(SessionEnd, TheEndingSignalsGiveTheProgramsWindowsTheEndOfTheSession) {
    platform::testing::TempMachine machine;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const auto log = machine.root() / ("p" + std::to_string(signal) + ".log");
        Program p("Program", 1, log);
        ASSERT_EQ(::kill(p.pid(), signal), 0);
        EXPECT_EQ(p.waitForEnd(), 128 + signal);
        EXPECT_EQ(p.log(), "query 80000000\nend 1\n") << signal;
    }
    EXPECT_TRUE(session::recordedRequests().empty());
}

// While its windows are still at work on the query, the terminal going away finds the end under
// way, and a second Ctrl+C ends the program at once.
TEST(SessionEnd, ASecondCtrlCEndsAProgramStillAtWorkAtOnce) {
    platform::testing::TempMachine machine;
    const auto log = machine.root() / "busy.log";
    Program p("Busy", kBusy, log);
    ASSERT_EQ(::kill(p.pid(), SIGINT), 0);
    for (int i = 0; i < 1000 && p.log().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(p.log(), "query 80000000\n");
    ASSERT_EQ(::kill(p.pid(), SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(p.running());
    ASSERT_EQ(::kill(p.pid(), SIGINT), 0);
    EXPECT_EQ(p.waitForEnd(), 128 + SIGINT);
    EXPECT_EQ(p.log(), "query 80000000\n");
}

}  // namespace
