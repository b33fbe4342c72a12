#include "platform/testing/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace platform::testing {

namespace {

// The children of a process, as the kernel lists them.
std::vector<int> childrenOf(int process) {
    std::ifstream in("/proc/" + std::to_string(process) + "/task/" + std::to_string(process) +
                     "/children");
    std::vector<int> children;
    for (int child = 0; in >> child;) {
        children.push_back(child);
    }
    return children;
}

bool alive(int process) {
    return ::kill(process, 0) == 0 || errno != ESRCH;
}

}  // namespace

Terminal::Terminal(const std::string& commandLine,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
    // Orphans of the shell come to this process rather than to the system's first process.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        return;
    }
    const std::string slave = ::ptsname(master_);
    // Everything the child needs is made before it is forked: only async-signal-safe calls
    // follow there.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            replaced = replaced || entry.starts_with(name + "=");
        }
        if (!replaced) {
            variables.emplace_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    std::string shellPath = "/bin/sh";
    std::string dashC = "-c";
    std::string command = commandLine;
    char* argv[] = {shellPath.data(), dashC.data(), command.data(), nullptr};

    shell_ = ::fork();
    if (shell_ == 0) {
        // A session of its own, whose controlling terminal is the one opened first.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int fd = ::open(slave.c_str(), O_RDWR);
        if (fd < 0) {
            ::_exit(127);
        }
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fd > 2) {
            ::close(fd);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    if (shell_ > 0) {
        started_.push_back(shell_);
    }
    reader_ = std::thread([this] { read(); });
}

Terminal::~Terminal() {
    hangUp();
    // The shell's session is one process group: the shell and what it started.
    if (shell_ > 0) {
        ::kill(-shell_, SIGKILL);
    }
    for (int process : started_) {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
    }
}

void Terminal::read() {
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return;
            }
        }
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // No program holds the terminal any more (EIO): nothing more will come, but the
            // test may still open it again in its own way. Wait for the stop.
            ::usleep(20000);
            continue;
        }
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') {
                output_ += buffer[i];
            }
        }
    }
}

void Terminal::type(std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void Terminal::interrupt() {
    type("\x03");
}

void Terminal::hangUp() {
    if (master_ < 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    ::close(master_);
    master_ = -1;
}

std::string Terminal::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

bool Terminal::waitForOutput(std::string_view text, std::size_t from,
                             std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (output_.size() >= from && output_.find(text, from) != std::string::npos) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> Terminal::program(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<int> children = childrenOf(shell_);
        if (!children.empty()) {
            // Left behind when the shell ends, it is this process's to reap.
            started_.push_back(children.front());
            return children.front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::optional<int> Terminal::waitForEnd(int process, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(process, &status, WNOHANG);
        if (done == process) {
            std::erase(started_, process);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0 && !alive(process)) {
            std::erase(started_, process);
            return -1;  // the shell reaped it
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace platform::testing
