// The popup blocker as a user runs it: a temporary machine laid down by the setup tool, and
// adsentry.exe started from its program folder there, as the main job starts it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"
#include "proxyengine/testing/support.h"

namespace adsentry::testing {

inline constexpr const char* kInstalledFolder = "C:\\Program Files\\Quorvane\\Popup Killer";

class InstalledAdsentry {
  public:
    // Lays the machine down; the proxy is to listen on a free port.
    InstalledAdsentry();
    ~InstalledAdsentry();

    // Sets a key of the installed QVINI.ini.
    void setSetting(const std::string& key, const std::string& value);
    // Starts adsentry.exe and waits until its proxy takes connections.
    void start();
    // Ends it as Ctrl+C does; its exit code (-1 when it did not end in time).
    int interrupt();

    platform::testing::TempMachine machine;
    std::uint16_t port = 0;

  private:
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
    std::uint16_t port() const { return server_->port(); }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const { return server_->requests(); }
    // Whether some request line named this path.
    bool requested(const std::string& path) const;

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
    void runUntil(std::uint32_t message, std::chrono::milliseconds limit);
    int received(std::uint32_t message) const;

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
Output runCollecting(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, std::chrono::seconds limit);
// The full path of a program on PATH; empty when there is none.
std::string findOnPath(const std::string& program);

}  // namespace adsentry::testing
