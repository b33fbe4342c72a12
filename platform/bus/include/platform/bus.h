// Top-level windows that other processes of the same user find by title and post to.
//
// Each process that publishes its windows runs an Endpoint: a unix-domain socket named after
// its process id in a rendezvous folder of the user under the machine root
// (<root>/run/bus-<uid>, mode 0700, owned by the user). A peer is answered only when the
// kernel reports the same user id for it; the client checks the server the same way. While
// an endpoint runs, ui::post to a window of another process goes over the bus.
//
// The end of the user's session reaches programs through the bus too: a message can be sent to
// another process's window and its result waited for (the end-session queries), and a process
// can be asked to end as the system ends a program whose session ended (platform/session.h).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ui/window_table.h"

namespace platform::bus {

// The root of the process's machine.
std::filesystem::path defaultRoot();

// The rendezvous folder of the calling user under `root`; created when missing. Fails when
// the folder is not a real folder of this user closed to everyone else.
std::filesystem::path rendezvousFolder(const std::filesystem::path& root, std::error_code& error);

class Endpoint {
  public:
    explicit Endpoint(std::filesystem::path root = defaultRoot());
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    bool listening() const;
    const std::error_code& error() const { return error_; }
    const std::filesystem::path& root() const { return root_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path root_;
    std::error_code error_;
};

// The top-level windows of every process of this user that publishes them (this process's
// own included), process by process.
std::vector<ui::WindowSummary> listWindows(const std::filesystem::path& root = defaultRoot());
// The first top-level window with exactly that title.
std::optional<ui::WindowHandle> findWindow(std::string_view title,
                                           const std::filesystem::path& root = defaultRoot());
// Posts to a window of any process of this user; false when it is gone or unreachable.
bool postMessage(ui::WindowHandle window, ui::MessageId id, ui::WParam w = 0, ui::LParam l = 0,
                 const std::filesystem::path& root = defaultRoot());
// Sends to a window of any process of this user and returns the result of its handler once
// the window's thread ran it; empty when the window is gone, unreachable, or its thread does
// not answer within the bus's time-out (a program that hangs).
std::optional<ui::LResult> sendMessage(ui::WindowHandle window, ui::MessageId id,
                                       ui::WParam w = 0, ui::LParam l = 0,
                                       const std::filesystem::path& root = defaultRoot());
// Ends a process of this user that publishes its windows, as the system ends a program once
// its session ended: the process notes it (endRequested) and is sent SIGTERM by itself, which a
// program either handles to save and end or dies of. This process included. False when the
// process cannot be reached.
bool endProcess(std::uint32_t process, const std::filesystem::path& root = defaultRoot());
// Whether this process was ended by endProcess (its windows have had the end of the session).
bool endRequested();

}  // namespace platform::bus
