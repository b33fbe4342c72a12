// The popup blocker as a user runs it: a temporary machine laid down by the setup tool, and
// adsentry.exe started from its program folder there, as the main job starts it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/message.h"
#include "proxyengine/testing/support.h"

namespace adsentry::testing {

inline constexpr const char* kInstalledFolder = "C:\\Program Files\\Quorvane\\Popup Killer";

// A port on 127.0.0.1 that is free now, for a program to listen on a while later. It lies
// below the range the system hands out for outgoing connections, so the connections of other
// tests running meanwhile cannot take it.
std::uint16_t ListenPortForTest();

class InstalledAdsentry {
  public:
    struct Options {
        // The OS version of the machine.
        platform::machine::OsVersion os = platform::machine::versions::windowsXp();
        // Internet Explorer pointed at the blocker, as the README's main job lays it down.
        bool configureBrowser = true;
    };
    // Lays the machine down; the proxy is to listen on a free port.
    InstalledAdsentry() : InstalledAdsentry(Options{}) {}
    explicit InstalledAdsentry(const Options& options);
    ~InstalledAdsentry();

    // Sets a key of the installed QVINI.ini.
    void SetSetting(const std::string& key, const std::string& value);
    // Starts adsentry.exe from a console whose input holds `input` and then ends (or is closed
    // from the start), and waits until its hidden window is on the bus and its proxy takes
    // connections.
    void Start(const std::string& input = {});
    void StartWithInputClosed();
    // Starts one more adsentry.exe with an empty input and waits for it to end.
    struct Run {
        int exitCode = -1;
        std::string output;
    };
    Run StartAgain();
    // Ends it as Ctrl+C does; its exit code (-1 when it did not end in time).
    int Interrupt();
    // Whether its hidden window is on the bus and its proxy takes connections.
    bool Serving() const;
    // Waits for it to end by itself; its exit code (-1 when it did not end in time).
    int WaitForExit();
    // What it wrote to its console so far.
    std::string Output() const;
    // The hidden window, found by its title through the bus as the helper programs find it.
    std::optional<platform::ui::WindowHandle> HiddenWindow() const;
    // The system's id of the running program.
    int ProcessId() const { return process_.id(); }

    platform::testing::TempMachine machine;
    std::uint16_t port = 0;

  private:
    platform::process::Process Launch(const std::optional<std::string>& input,
                                      const std::string& outputName);
    void WaitUntilServing();

    platform::process::Process process_;
};

// An origin server on 127.0.0.1 that answers each request by its path and closes; it records
// every request header.
class Origin {
  public:
    struct Page {
        std::string contentType;
        std::string body;
    };
    explicit Origin(std::map<std::string, Page> pages);
    std::uint16_t Port() const { return server_->Port(); }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const { return server_->Requests(); }
    // Whether some request line named this path.
    bool Requested(const std::string& path) const;

  private:
    std::map<std::string, Page> pages_;
    std::unique_ptr<testsupport::LoopbackServer> server_;
};

// A window of the test's own titled as the blocker's hidden window (the built-in instance
// name) and published to the other processes of the machine; it counts the messages it gets.
class BlockerWindow {
  public:
    BlockerWindow();
    ~BlockerWindow();
    // Runs the window's messages until `message` arrived or `limit` passed.
    void RunUntil(std::uint32_t message, std::chrono::milliseconds limit);
    int Received(std::uint32_t message) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct Output {
    int exitCode = -1;  // -1: did not end in time, or could not start
    std::string out;
};
// Runs a program found on PATH (never through a shell) with `args`, the environment of the
// test plus `environment`, and collects what it writes to its standard output.
Output RunCollecting(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, std::chrono::seconds limit);
// Ends a program as Ctrl+C does (the blocker then saves its settings) and waits for it: its exit
// code, -1 when it did not end in time. waitForEnd only waits.
int InterruptProgram(platform::process::Process& program);
int WaitForEnd(platform::process::Process& program);

// The full path of a program on PATH; empty when there is none.
std::string FindOnPath(const std::string& program);

}  // namespace adsentry::testing
