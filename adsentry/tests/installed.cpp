#include "installed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "adsentry/product.h"
#include "platform/atomic_file.h"
#include "platform/bus.h"
#include "platform/profile.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

extern char** environ;

namespace adsentry::testing {

using namespace std::chrono_literals;

namespace {

// How long adsentry may take to come up or to end (sanitizer builds start slowly).
constexpr auto kStartLimit = 60s;

// Runs the setup tool on the machine, with `extra` after its options.
platform::process::Process StartSetup(const platform::testing::TempMachine& machine,
                                      std::vector<std::string> extra) {
    std::vector<std::string> args = {"--root", machine.root().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    platform::process::StartOptions options;
    // The program's prescribed pauses (closing the listener) shortened.
    options.environment = {{"QUORVANE_TIME_SCALE", "0.01"}};
    std::error_code error;
    platform::process::Process p = platform::process::start(QV_SETUP_PROGRAM, args, error, options);
    EXPECT_TRUE(p.valid()) << error.message();
    return p;
}

void RunSetup(const platform::testing::TempMachine& machine, std::vector<std::string> extra) {
    platform::process::Process setup = StartSetup(machine, std::move(extra));
    EXPECT_EQ(setup.valid() ? setup.wait() : -1, 0) << "the setup tool failed";
}

}  // namespace

std::uint16_t ListenPortForTest() {
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = static_cast<std::uint16_t>(ports(random));
        platform::net::Socket probe = platform::net::Socket::createTcp();
        if (probe.bind({platform::net::kLoopbackAddress, port})) {
            return port;
        }
    }
    return testsupport::ClosedPort();
}

InstalledAdsentry::InstalledAdsentry(const Options& options)
    : machine(options.os), port(ListenPortForTest()) {
    if (options.configureBrowser) {
        RunSetup(machine, {"--table", QV_MAIN_JOB_TABLE});
    }
    RunSetup(machine, {});
    SetSetting("PopupPort", std::to_string(port));
}

InstalledAdsentry::~InstalledAdsentry() {
    if (process_.valid() && process_.running()) {
        process_.terminate();
        process_.wait();
    }
}

void InstalledAdsentry::SetSetting(const std::string& key, const std::string& value) {
    auto written = platform::profile::writeString(std::string(kInstalledFolder) + "\\QVINI.ini",
                                                  kSettingsSection, key, value);
    EXPECT_TRUE(written) << written.message;
}

// The program's console: its input a file that holds `input` (none: closed), its output a
// file of the machine root.
platform::process::Process InstalledAdsentry::Launch(const std::optional<std::string>& input,
                                                     const std::string& outputName) {
    platform::process::StartOptions options;
    options.environment = {{"QUORVANE_TIME_SCALE", "0.01"}};
    options.standardOutput = machine.root() / outputName;
    int savedIn = -1;
    if (input) {
        options.standardInput = machine.root() / (outputName + ".input");
        std::ofstream(options.standardInput, std::ios::binary) << *input;
    } else {
        std::fflush(stdin);
        savedIn = ::dup(0);
        ::close(0);
    }
    std::error_code error;
    platform::process::Process p = platform::process::startProgram(
        std::string(kInstalledFolder) + "\\adsentry.exe", {}, error, options);
    if (savedIn >= 0) {
        ::dup2(savedIn, 0);
        ::close(savedIn);
    }
    EXPECT_TRUE(p.valid()) << error.message();
    return p;
}

void InstalledAdsentry::Start(const std::string& input) {
    process_ = Launch(input, "console.txt");
    WaitUntilServing();
}

void InstalledAdsentry::StartWithInputClosed() {
    process_ = Launch(std::nullopt, "console.txt");
    WaitUntilServing();
}

void InstalledAdsentry::WaitUntilServing() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_.running()) {
            ADD_FAILURE() << "adsentry ended at start with " << process_.wait() << ":\n"
                          << Output();
            return;
        }
        if (Serving()) {
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "adsentry does not listen on port " << port << ":\n" << Output();
}

InstalledAdsentry::Run InstalledAdsentry::StartAgain() {
    platform::process::Process second = Launch(std::string(), "console-again.txt");
    Run run;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (second.valid() && second.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    if (second.valid()) {
        if (second.running()) {
            second.terminate();
        } else {
            run.exitCode = second.wait();
        }
    }
    std::string bytes;
    std::error_code error;
    platform::readFile(machine.root() / "console-again.txt", bytes, error);
    run.output = bytes;
    return run;
}

int InstalledAdsentry::Interrupt() {
    return process_.valid() ? InterruptProgram(process_) : -1;
}

int InstalledAdsentry::WaitForExit() {
    return process_.valid() ? WaitForEnd(process_) : -1;
}

bool InstalledAdsentry::Serving() const {
    return HiddenWindow() && testsupport::ConnectTo(port).valid();
}

int InterruptProgram(platform::process::Process& program) {
    ::kill(program.id(), SIGINT);
    return WaitForEnd(program);
}

int WaitForEnd(platform::process::Process& program) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    return program.running() ? -1 : program.wait();
}

std::string InstalledAdsentry::Output() const {
    std::string bytes;
    std::error_code error;
    platform::readFile(machine.root() / "console.txt", bytes, error);
    return bytes;
}

std::optional<platform::ui::WindowHandle> InstalledAdsentry::HiddenWindow() const {
    return platform::bus::findWindow(kInstanceNameDefault, machine.root());
}

Origin::Origin(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
    server_ = std::make_unique<testsupport::LoopbackServer>(
        [this](testsupport::LoopbackServer& server, platform::net::Socket& socket) {
            const std::string header = testsupport::ReadHeader(socket);
            if (header.empty()) {
                return;
            }
            server.Record(header);
            const std::size_t from = header.find(' ') + 1;
            const std::string target = header.substr(from, header.find(' ', from) - from);
            auto page = pages_.find(target);
            if (page == pages_.end()) {
                testsupport::SendAll(socket,
                                     "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                     "Connection: close\r\n\r\n");
                return;
            }
            testsupport::SendAll(
                socket, "HTTP/1.1 200 OK\r\nContent-Type: " + page->second.contentType +
                            "\r\nContent-Length: " + std::to_string(page->second.body.size()) +
                            "\r\nConnection: close\r\n\r\n" + page->second.body);
        });
}

struct BlockerWindow::Impl {
    platform::ui::Window window;
    platform::bus::Endpoint endpoint;
    std::map<std::uint32_t, int> received;
};

BlockerWindow::BlockerWindow() : impl_(std::make_unique<Impl>()) {
    namespace ui = platform::ui;
    for (std::uint32_t message : {0x8016u, 9000u}) {
        impl_->window.on(message, [this, message](ui::WParam, ui::LParam) {
            ++impl_->received[message];
            return 0;
        });
    }
    ui::CreateParams params;
    params.className = "HiddenWindow";
    params.text = std::string(kInstanceNameDefault);
    params.exStyle = ui::exstyle::kToolWindow;
    EXPECT_TRUE(impl_->window.create(params));
    EXPECT_TRUE(impl_->endpoint.listening());
}

BlockerWindow::~BlockerWindow() {
    impl_->window.destroy();
    platform::ui::clearMessageQueue();
}

void BlockerWindow::RunUntil(std::uint32_t message, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Received(message) == 0 && std::chrono::steady_clock::now() < deadline) {
        platform::ui::pumpMessages();
        std::this_thread::sleep_for(10ms);
    }
}

int BlockerWindow::Received(std::uint32_t message) const {
    auto it = impl_->received.find(message);
    return it == impl_->received.end() ? 0 : it->second;
}

std::string Origin::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

bool Origin::Requested(const std::string& path) const {
    for (const std::string& request : Requests()) {
        if (request.substr(0, request.find('\r')).find(" " + path + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string candidate = folders.substr(at, end - at) + "/" + program;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return {};
}

Output RunCollecting(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, std::chrono::seconds limit) {
    Output result;
    const std::string file = FindOnPath(program);
    if (file.empty()) {
        return result;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& wanted : environment) {
            const std::string name = wanted.substr(0, wanted.find('=') + 1);
            replaced = replaced || entry.rfind(name, 0) == 0;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> argStore = {file};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait = {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!timedOut && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace adsentry::testing
