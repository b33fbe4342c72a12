// The window bus over unix-domain sockets.
#include "platform/bus.h"

#include "platform/machine.h"
#include "platform/text_escape.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace platform::bus {

namespace {

// Limits each single wait for the peer, not the whole exchange: a reply that comes in pieces gets
// a new 2000 ms for every piece.
constexpr int kTimeoutMs = 2000;
constexpr std::size_t kMaxReply = 1 << 20;

// Call it straight after the failed call, before anything else can change errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The kernel supplies the credentials, so the peer cannot choose what is compared here. Both sides
// use this check: serve on the clients it accepts, ask on the server it connected to. A failed
// query counts as another user.
bool samePeer(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::getuid();
}

// A unix-domain address for a socket file; long paths go through the folder's descriptor.
struct Address {
    sockaddr_un addr{};
    socklen_t length = 0;
    // Stays open as long as the Address lives, because a shortened path leads through this
    // descriptor. The Address must therefore outlive the bind or connect that uses it.
    int folderFd = -1;
    ~Address() {
        if (folderFd >= 0) {
            ::close(folderFd);
        }
    }
    bool set(const std::filesystem::path& file) {
        std::string path = file.string();
        // The comparison is >= because the closing null byte needs room in sun_path as well.
        if (path.size() >= sizeof(addr.sun_path)) {
            folderFd = ::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0) {
                return false;
            }
            // With descriptor 7 and the file 1234.sock this gives /proc/self/fd/7/1234.sock, 25
            // characters however deep the folder lies.
            path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + file.filename().string();
            if (path.size() >= sizeof(addr.sun_path)) {
                return false;
            }
        }
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        return true;
    }
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return; without it SIGPIPE
        // could end the whole process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, kTimeoutMs) <= 0) {
                    return false;
                }
                continue;
            }
            return false;
        }
        // send may take only part of the data, so the loop goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the peer closes or `done` says the text is complete.
bool readReply(int fd, std::string& out, bool untilBlankLine) {
    char buffer[4096];
    for (;;) {
        // A listing ends with an empty line, and one without windows is just that line, hence the
        // separate test for a lone line break. Other replies and the requests are complete at
        // their first closing line break.
        if (untilBlankLine ? out.ends_with("\n\n") || out == "\n" : out.ends_with("\n")) {
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, kTimeoutMs);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed before the text was complete, which fails like an error does.
        if (n <= 0) {
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxReply) {
            return false;
        }
    }
}

std::atomic<bool> g_endRequested{false};

// The end reaches the process as the host's ending signal does, once noted.
void endThisProcess() {
    // Set before the signal is raised, so a SIGTERM handler that asks endRequested already gets
    // true.
    g_endRequested = true;
    ::kill(::getpid(), SIGTERM);
}

// Carries out one request line and returns the full reply. LIST gives one row per window and then
// an empty line; the other verbs give a single line starting with OK or NO, and an unknown verb
// gives NO. It runs on the endpoint's thread for peers, and on the caller's thread when
// listWindows asks for this process's own windows.
std::string answer(const std::string& request) {
    std::istringstream in(request);
    std::string verb;
    in >> verb;
    if (verb == "LIST") {
        std::string out;
        // Titles travel on one line: backslash, tab and line breaks are escaped.
        for (const ui::WindowSummary& w : ui::topLevelSummaries()) {
            out += std::to_string(w.handle.value) + "\t" +
                   text::escaped(w.title, text::Escapes::LineBreaks) + "\t" +
                   text::escaped(w.className, text::Escapes::LineBreaks) + "\n";
        }
        // The extra line break forms the empty line readReply waits for. Line breaks in titles are
        // escaped, so a row cannot produce it early.
        return out + "\n";
    }
    if (verb == "POST" || verb == "SEND") {
        std::uint64_t handle = 0;
        std::uint64_t id = 0;
        std::uint64_t w = 0;
        std::int64_t l = 0;
        // The fields come in the order messageRequest writes them. The last one is read as signed,
        // since an LParam may be negative.
        if (!(in >> handle >> id >> w >> l)) {
            return "NO\n";
        }
        ui::WindowHandle h{handle};
        // Only this process's own windows are reached from here.
        if (!h.isLocal()) {
            return "NO\n";
        }
        const auto message = static_cast<ui::MessageId>(id);
        const auto wParam = static_cast<ui::WParam>(w);
        const auto lParam = static_cast<ui::LParam>(l);
        if (verb == "POST") {
            return ui::post(h, message, wParam, lParam) ? "OK\n" : "NO\n";
        }
        // Checked before sending, so that a window already gone is answered with NO and not with a
        // result that looks like its own.
        if (!ui::isWindow(h)) {
            return "NO\n";
        }
        const ui::LResult result = ui::send(h, message, wParam, lParam);
        // A window destroyed before its thread got to the message did not answer it.
        if (!ui::isWindow(h)) {
            return "NO\n";
        }
        return "OK " + std::to_string(result) + "\n";
    }
    if (verb == "END") {
        endThisProcess();
        return "OK\n";
    }
    return "NO\n";
}

// One request to the endpoint of process `pid`; empty when it cannot be reached.
std::optional<std::string> ask(const std::filesystem::path& folder, std::uint32_t pid,
                               const std::string& request, bool untilBlankLine) {
    // Declared at this level so that its folder descriptor is still open when connect resolves the
    // path.
    Address address;
    if (!address.set(folder / (std::to_string(pid) + ".sock"))) {
        return std::nullopt;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> reply;
    // The order matters: the server's user is checked before any byte of the request is sent to
    // it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address.addr), address.length) == 0 &&
        samePeer(fd) && writeAll(fd, request)) {
        std::string out;
        // A reply that breaks off, times out or grows past kMaxReply is dropped whole, so callers
        // do not see partial text.
        if (readReply(fd, out, untilBlankLine)) {
            reply = std::move(out);
        }
    }
    ::close(fd);
    return reply;
}

// Builds the line that answer parses. Window 5, message 16, w 0 and l -1 with the verb POST become
// "POST 5 16 0 -1" and a line break.
std::string messageRequest(const char* verb, ui::WindowHandle window, ui::MessageId id,
                           ui::WParam w, ui::LParam l) {
    return std::string(verb) + " " + std::to_string(window.value) + " " + std::to_string(id) +
           " " + std::to_string(w) + " " + std::to_string(l) + "\n";
}

// Finds the processes with an endpoint from the socket file names alone, without connecting. A
// folder that cannot be read gives an empty list.
std::vector<std::uint32_t> peers(const std::filesystem::path& folder) {
    std::vector<std::uint32_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".sock")) {
            continue;
        }
        char* end = nullptr;
        unsigned long pid = std::strtoul(name.c_str(), &end, 10);
        // The number must be followed by exactly .sock: 123.sock gives 123, while 12a.sock stops
        // at "a.sock" and is skipped, as is a name without digits.
        if (end == name.c_str() || std::string_view(end) != ".sock" || pid == 0 ||
            pid > 0xFFFFFFFFul) {
            continue;
        }
        // Signal 0 only tests whether the process exists. Just ESRCH proves it gone; with another
        // error the file is kept and the process stays in the list.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entry.path(), ec);  // left behind by a process that died
            continue;
        }
        out.push_back(static_cast<std::uint32_t>(pid));
    }
    // Directory order is arbitrary. Sorting by process id gives listWindows a steady order, and
    // with it the window findWindow picks among equal titles.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::filesystem::path defaultRoot() {
    try {
        return machine::current().root();
    } catch (const machine::MachineError&) {
        return machine::defaultRoot();  // a damaged machine.ini does not hide the windows
    }
}

std::filesystem::path rendezvousFolder(const std::filesystem::path& root, std::error_code& error) {
    error.clear();
    std::filesystem::path run = root / "run";
    std::filesystem::create_directories(run, error);
    if (error) {
        return {};
    }
    std::filesystem::path folder = run / ("bus-" + std::to_string(::getuid()));
    // An existing entry is accepted here and judged by the checks below, so a first and a later
    // call take the same path.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = lastError();
        return {};
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link put in the folder's place fails the
    // directory test even if its target would pass.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = lastError();
        return {};
    }
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    return folder;
}

struct Endpoint::Impl {
    std::filesystem::path socketFile;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread thread;

    // The loop of the endpoint's thread. It waits without a time limit for a client or for the
    // wake descriptor, and handles one client with one request at a time.
    void serve() {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            // The wake descriptor is looked at before the listening one, so a stop takes effect
            // even when clients are waiting.
            if (r < 0 || (fds[1].revents & POLLIN)) {
                return;
            }
            int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            if (samePeer(client)) {
                std::string request;
                // Requests are one short line. One that is incomplete or has 4096 bytes or more is
                // closed without a reply, which ask reports as unreachable.
                if (readReply(client, request, false) && request.size() < 4096) {
                    writeAll(client, answer(request));
                }
            }
            ::close(client);
        }
    }
};

// Failures are kept in error_ and not thrown; the object then exists without a thread, and the
// destructor releases whatever was opened. The thread starts only after bind and listen have
// succeeded, which is why listening can go by the thread alone.
Endpoint::Endpoint(std::filesystem::path root)
    : impl_(std::make_unique<Impl>()), root_(std::move(root)) {
    std::filesystem::path folder = rendezvousFolder(root_, error_);
    if (error_) {
        return;
    }
    // The file name is how peers finds this process and how ask reaches it, so the two must keep
    // the same form.
    impl_->socketFile = folder / (std::to_string(::getpid()) + ".sock");
    Address address;
    if (!address.set(impl_->socketFile)) {
        error_ = std::make_error_code(std::errc::filename_too_long);
        return;
    }
    ::unlink(impl_->socketFile.c_str());
    impl_->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (impl_->listenFd < 0 || impl_->wakeFd < 0 ||
        ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address.addr), address.length) != 0 ||
        ::listen(impl_->listenFd, 16) != 0) {
        error_ = lastError();
        return;
    }
    // The thread uses the Impl through a plain pointer. That holds because the destructor joins
    // the thread before impl_ is released.
    impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
    std::filesystem::path r = root_;
    // The root is captured by copy and not through this, so the poster does not depend on the
    // Endpoint object.
    ui::setRemotePoster([r](ui::WindowHandle h, ui::MessageId id, ui::WParam w, ui::LParam l) {
        return postMessage(h, id, w, l, r);
    });
}

Endpoint::~Endpoint() {
    // Without a running thread no poster was installed by this object, so there is none to take
    // back.
    if (impl_->thread.joinable()) {
        ui::setRemotePoster({});
        std::uint64_t one = 1;
        // Writing makes the eventfd readable, which wakes the poll in serve. The join has to come
        // before the descriptors are closed below, since the thread still uses them until then.
        [[maybe_unused]] ssize_t n = ::write(impl_->wakeFd, &one, sizeof(one));
        impl_->thread.join();
    }
    if (impl_->listenFd >= 0) {
        ::close(impl_->listenFd);
        ::unlink(impl_->socketFile.c_str());
    }
    if (impl_->wakeFd >= 0) {
        ::close(impl_->wakeFd);
    }
}

bool Endpoint::listening() const {
    return impl_->thread.joinable();
}

std::vector<ui::WindowSummary> listWindows(const std::filesystem::path& root) {
    std::vector<ui::WindowSummary> out;
    std::error_code error;
    std::filesystem::path folder = rendezvousFolder(root, error);
    if (error) {
        return out;
    }
    for (std::uint32_t pid : peers(folder)) {
        // The own process is answered by a direct call, without a trip through its socket. The
        // reply has the same form, so the parsing below serves both cases.
        auto reply = pid == static_cast<std::uint32_t>(::getpid())
                         ? std::optional<std::string>(answer("LIST\n"))
                         : ask(folder, pid, "LIST\n", true);
        // A process that ended or did not answer in time is left out; the others are still listed.
        if (!reply) {
            continue;
        }
        std::istringstream lines(*reply);
        std::string line;
        while (std::getline(lines, line) && !line.empty()) {
            // A row such as 5, tab, Editor, tab, Main has its tabs at 1 and 8, so the title is the
            // 6 characters from 2 and the class name starts at 9. Splitting comes before
            // unescaping, because an unescaped title may hold tabs itself.
            auto tab1 = line.find('\t');
            auto tab2 = line.find('\t', tab1 + 1);
            if (tab1 == std::string::npos || tab2 == std::string::npos) {
                continue;
            }
            ui::WindowSummary w;
            w.handle.value = std::strtoull(line.substr(0, tab1).c_str(), nullptr, 10);
            if (w.handle.process() != pid) {
                continue;  // a process answers for its own windows only
            }
            w.title = text::unescaped(std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1));
            w.className = text::unescaped(std::string_view(line).substr(tab2 + 1));
            out.push_back(std::move(w));
        }
    }
    return out;
}

// The title must match in full, letter case included. Among equal titles the process with the
// lowest id wins.
std::optional<ui::WindowHandle> findWindow(std::string_view title,
                                           const std::filesystem::path& root) {
    for (const ui::WindowSummary& w : listWindows(root)) {
        if (w.title == title) {
            return w.handle;
        }
    }
    return std::nullopt;
}

bool postMessage(ui::WindowHandle window, ui::MessageId id, ui::WParam w, ui::LParam l,
                 const std::filesystem::path& root) {
    // Local windows skip the bus, so this works without a running Endpoint. Since ui::post hands
    // windows of other processes to this function, the remote path below must not call ui::post
    // again.
    if (window.isLocal()) {
        return ui::post(window, id, w, l);
    }
    std::error_code error;
    std::filesystem::path folder = rendezvousFolder(root, error);
    if (error) {
        return false;
    }
    const std::string request = messageRequest("POST", window, id, w, l);
    auto reply = ask(folder, window.process(), request, false);
    return reply && *reply == "OK\n";
}

std::optional<ui::LResult> sendMessage(ui::WindowHandle window, ui::MessageId id, ui::WParam w,
                                       ui::LParam l, const std::filesystem::path& root) {
    if (window.isLocal()) {
        // Separates a missing window from one whose handler returned a result, as answer does for
        // a remote one.
        if (!ui::isWindow(window)) {
            return std::nullopt;
        }
        return ui::send(window, id, w, l);
    }
    std::error_code error;
    std::filesystem::path folder = rendezvousFolder(root, error);
    if (error) {
        return std::nullopt;
    }
    const std::string request = messageRequest("SEND", window, id, w, l);
    auto reply = ask(folder, window.process(), request, false);
    if (!reply || !reply->starts_with("OK ")) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long result = std::strtoll(reply->c_str() + 3, &end, 10);
    // For "OK 42" the number is read from offset 3 and must end at the line break. A reply without
    // digits leaves end at the start and gives no result.
    if (end == reply->c_str() + 3 || *end != '\n') {
        return std::nullopt;
    }
    return static_cast<ui::LResult>(result);
}

bool endProcess(std::uint32_t process, const std::filesystem::path& root) {
    // Needs neither a socket nor a rendezvous folder, so a process without an Endpoint can end
    // itself this way.
    if (process == static_cast<std::uint32_t>(::getpid())) {
        endThisProcess();
        return true;
    }
    std::error_code error;
    std::filesystem::path folder = rendezvousFolder(root, error);
    if (error) {
        return false;
    }
    auto reply = ask(folder, process, "END\n", false);
    return reply && *reply == "OK\n";
}

// Once set, the flag stays set for the life of the process; nothing here clears it.
bool endRequested() {
    return g_endRequested;
}

}  // namespace platform::bus
