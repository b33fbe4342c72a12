#include "platform/process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace platform::process {
namespace {

constexpr std::string_view kCommandLineVariable = "QUORVANE_COMMAND_LINE";

// Children whose Process object went away while they ran; reaped once they end.
std::mutex g_orphanMutex;
std::vector<int> g_orphans;

void reapOrphans() {
    std::lock_guard lock(g_orphanMutex);
    std::erase_if(g_orphans, [](int pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

std::string variableName(std::string_view entry) {
    return std::string(entry.substr(0, entry.find('=')));
}

// The child's environment: this process's, without a command line meant for this process,
// with the caller's variables on top.
std::vector<std::string> childEnvironment(const StartOptions& options, const std::string* tail) {
    std::vector<std::string> names;
    for (const auto& [name, value] : options.environment) {
        names.push_back(name);
    }
    names.emplace_back(kCommandLineVariable);
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::find(names.begin(), names.end(), variableName(*e)) == names.end()) {
            env.emplace_back(*e);
        }
    }
    for (const auto& [name, value] : options.environment) {
        env.push_back(name + "=" + value);
    }
    if (tail != nullptr) {
        env.push_back(std::string(kCommandLineVariable) + "=" + *tail);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

bool hasZeroByte(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// The arguments this process was started with, program name first.
const std::vector<std::string>& ownArguments() {
    static const std::vector<std::string> args = [] {
        std::vector<std::string> out;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\0', start);
            if (end == std::string::npos) {
                end = all.size();
            }
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }();
    return args;
}

}  // namespace

Process startWith(const fs::path& program, const std::vector<std::string>& args,
                  const std::string* tail, std::error_code& error, const StartOptions& options) {
    reapOrphans();
    error.clear();
    Process result;
    if (!program.is_absolute()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return result;
    }
    std::vector<std::string> argv{program.string()};
    if (tail != nullptr) {
        if (hasZeroByte(*tail)) {
            error = std::make_error_code(std::errc::invalid_argument);
            return result;
        }
        std::vector<std::string> split = splitCommandLine(*tail);
        argv.insert(argv.end(), split.begin(), split.end());
    } else {
        if (std::any_of(args.begin(), args.end(), hasZeroByte)) {
            error = std::make_error_code(std::errc::invalid_argument);
            return result;
        }
        argv.insert(argv.end(), args.begin(), args.end());
    }
    std::vector<std::string> env = childEnvironment(options, tail);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(env);

    fs::path folder = options.workingFolder;
    if (folder.empty() && !options.systemWorkingFolder.empty()) {
        folder = machine::current().toHost(options.systemWorkingFolder).value_or(fs::path());
        if (folder.empty()) {
            error = std::make_error_code(std::errc::not_a_directory);
            return result;
        }
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            ::posix_spawn_file_actions_destroy(&actions);
            error = std::make_error_code(std::errc::not_a_directory);
            return result;
        }
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (!options.standardInput.empty()) {
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.standardInput.c_str(),
                                           O_RDONLY, 0);
    }
    if (!options.standardOutput.empty()) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                           options.standardOutput.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!options.standardError.empty() && options.standardError == options.standardOutput) {
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (!options.standardError.empty()) {
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.standardError.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The child takes signals as a program does: the signals this one blocks (the ending
    // signals its own thread waits for) are not blocked there.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argvPointers.data(),
                           envPointers.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::error_code(rc, std::generic_category());
        return result;
    }
    result.pid_ = pid;
    return result;
}

Process start(const fs::path& program, const std::vector<std::string>& args, std::error_code& error,
              const StartOptions& options) {
    return startWith(program, args, nullptr, error, options);
}

Process startWithCommandLine(const fs::path& program, std::string_view commandLine,
                             std::error_code& error, const StartOptions& options) {
    std::string tail(commandLine);
    return startWith(program, {}, &tail, error, options);
}

namespace {

// The host path of a program named in the system's syntax.
std::optional<fs::path> hostProgram(std::string_view systemPath, std::error_code& error) {
    std::optional<fs::path> host = machine::current().toHost(systemPath);
    if (!host) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return host;
}

}  // namespace

Process startProgram(std::string_view systemPath, const std::vector<std::string>& args,
                     std::error_code& error, const StartOptions& options) {
    std::optional<fs::path> host = hostProgram(systemPath, error);
    return host ? start(*host, args, error, options) : Process();
}

Process startProgramWithCommandLine(std::string_view systemPath, std::string_view commandLine,
                                    std::error_code& error, const StartOptions& options) {
    std::optional<fs::path> host = hostProgram(systemPath, error);
    return host ? startWithCommandLine(*host, commandLine, error, options) : Process();
}

// --- Process ---------------------------------------------------------------------------------

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitCode_(std::exchange(other.exitCode_, {})) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        exitCode_ = std::exchange(other.exitCode_, {});
    }
    return *this;
}

Process::~Process() {
    release();
}

void Process::release() {
    if (valid() && !reap(false)) {
        std::lock_guard lock(g_orphanMutex);
        g_orphans.push_back(pid_);
    }
    pid_ = -1;
    exitCode_.reset();
}

bool Process::reap(bool block) {
    if (exitCode_) {
        return true;
    }
    if (!valid()) {
        return false;
    }
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r == pid_) {
            exitCode_ = exitCodeOf(status);
            return true;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

int Process::wait() {
    reap(true);
    return exitCode_.value_or(-1);
}

std::optional<int> Process::waitFor(clock::Duration timeout) {
    if (reap(false) || !valid()) {
        return exitCode_;
    }
    auto deadline = std::chrono::steady_clock::now() + clock::scale(timeout);
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    while (!reap(false)) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return exitCode_;
}

bool Process::running() {
    return valid() && !reap(false);
}

void Process::terminate() {
    if (valid() && !reap(false)) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

// --- command lines ---------------------------------------------------------------------------

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < line.size() && blank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            return args;
        }
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            char c = line[i];
            if (c == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
}

namespace {

// An argument in double quotes, with the backslashes and quotes in it written so that
// splitCommandLine gives it back.
std::string inQuotes(std::string_view arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

bool needsQuotes(std::string_view arg) {
    return arg.empty() || arg.find_first_of(" \t\"") != std::string_view::npos;
}

}  // namespace

std::string quoteArgument(std::string_view arg) {
    return needsQuotes(arg) ? inQuotes(arg) : std::string(arg);
}

std::string joinCommandLine(const std::vector<std::string>& args) {
    // Where one argument needs quotes, every one gets them: a program that reads a line with
    // a quote in it as a list of quoted items (as the shredder does) then finds them all.
    const bool quoteAll =
        std::any_of(args.begin(), args.end(), [](const std::string& a) { return needsQuotes(a); });
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty()) {
            out += ' ';
        }
        out += quoteAll ? inQuotes(a) : a;
    }
    return out;
}

const std::string& commandLineTail() {
    static const std::string tail = [] {
        const std::vector<std::string>& argv = ownArguments();
        std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
        // The variable counts only when it is the text these arguments were split from, so a
        // value inherited from elsewhere is never taken for this process's command line.
        if (const char* raw = std::getenv(std::string(kCommandLineVariable).c_str())) {
            if (splitCommandLine(raw) == args) {
                return std::string(raw);
            }
        }
        return joinCommandLine(args);
    }();
    return tail;
}

// --- module paths ----------------------------------------------------------------------------

fs::path hostModulePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::vector<std::string>& argv = ownArguments();
    // Started by its absolute path (as start() does), the program's file is that path, even
    // when it is a link to the file that really runs.
    if (!argv.empty()) {
        fs::path named(argv[0]);
        if (named.is_absolute() && fs::equivalent(named, exe, ec)) {
            return named.lexically_normal();
        }
    }
    return exe;
}

fs::path hostModulePathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    fs::path file(info.dli_fname);
    // The loader names the main program as it was started; its own path is known better.
    if (file.empty() || !file.is_absolute()) {
        return hostModulePath();
    }
    std::error_code ec;
    if (fs::equivalent(file, hostModulePath(), ec)) {
        return hostModulePath();
    }
    return file;
}

std::string modulePath() {
    return machine::current().toWindows(hostModulePath()).value_or(std::string());
}

std::string modulePathOf(const void* address) {
    fs::path host = hostModulePathOf(address);
    return host.empty() ? std::string()
                        : machine::current().toWindows(host).value_or(std::string());
}

}  // namespace platform::process
