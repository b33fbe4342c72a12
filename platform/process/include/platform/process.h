// Starting programs and the running program's own command line and file.
//
// Programs are started by absolute path, never through a shell, either with an argument
// vector or with a raw command-line tail (the text after the program name, as the desktop
// system hands it to a program). A program started with a raw tail finds it unchanged in
// commandLineTail(); its argument vector is the tail split by the desktop system's rules
// (splitCommandLine). The tail travels to the child in the environment variable
// QUORVANE_COMMAND_LINE, which a child accepts only when it matches its own arguments, and
// which children started otherwise never inherit.
//
// Children inherit this process's environment, so QUORVANE_ROOT and QUORVANE_TIME_SCALE carry
// the machine and the test clock's scale over to them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace platform::process {

struct StartOptions {
    // The child's working folder as a host path, or in the system's syntax (for the starts
    // by a path in the system's syntax); both empty: this process's.
    std::filesystem::path workingFolder;
    std::string systemWorkingFolder;
    // Variables set in the child on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Host files that become the child's standard input, output and error (output and error
    // created or emptied; both may name the same file); empty: this process's own.
    std::filesystem::path standardInput;
    std::filesystem::path standardOutput;
    std::filesystem::path standardError;
};

// A started program. Destroying the object neither waits for nor stops the program; once it
// ends it is reaped in the background.
class Process {
  public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    bool valid() const { return pid_ > 0; }
    explicit operator bool() const { return valid(); }
    int id() const { return pid_; }

    // Waits for the program to end and returns its exit code (128 + the signal number when a
    // signal ended it). Further calls return the same code.
    int wait();
    // Waits at most `timeout` (scaled by the clock like every prescribed wait); empty while
    // the program still runs.
    std::optional<int> waitFor(clock::Duration timeout);
    bool running();
    // Ends the program at once.
    void terminate();

  private:
    friend Process startWith(const std::filesystem::path&, const std::vector<std::string>&,
                             const std::string*, std::error_code&, const StartOptions&);
    bool reap(bool block);
    void release();

    int pid_ = -1;
    std::optional<int> exitCode_;
};

// Starts `program`, an absolute host path, with `args` as its arguments after the program
// name. On failure an invalid Process comes back and `error` says why (invalid_argument for a
// relative path, no_such_file_or_directory, permission_denied ...).
Process start(const std::filesystem::path& program, const std::vector<std::string>& args,
              std::error_code& error, const StartOptions& options = {});

// Starts `program` with a raw command-line tail.
Process startWithCommandLine(const std::filesystem::path& program, std::string_view commandLine,
                             std::error_code& error, const StartOptions& options = {});

// The same for a program named in the system's syntax ("C:\Program Files\...\wipewell.exe"),
// found through the machine's drives; no_such_file_or_directory when no drive holds it.
Process startProgram(std::string_view systemPath, const std::vector<std::string>& args,
                     std::error_code& error, const StartOptions& options = {});
Process startProgramWithCommandLine(std::string_view systemPath, std::string_view commandLine,
                                    std::error_code& error, const StartOptions& options = {});

// Splits a command-line tail as the desktop system's C runtime does: blanks and tabs separate
// arguments outside double quotes; a double quote opens or closes a quoted part ("" inside a
// quoted part is one literal quote); 2n backslashes before a quote give n backslashes, 2n+1
// give n and a literal quote; other backslashes are literal.
std::vector<std::string> splitCommandLine(std::string_view commandLine);
// One argument written so that splitCommandLine gives it back.
std::string quoteArgument(std::string_view argument);
// Arguments joined into a tail that splitCommandLine gives back. When one of them needs quotes
// every one is quoted, so a program that reads a line with a quote in it as quoted items only
// (as the shredder does) still finds every argument.
std::string joinCommandLine(const std::vector<std::string>& args);

// This process's raw command-line tail: the text it was started with, or its arguments joined
// as joinCommandLine does when it was started with an argument vector.
const std::string& commandLineTail();

// The host path of the running program's file.
std::filesystem::path hostModulePath();
// The host path of the program or shared library that holds `address` (a function or
// variable of that module); empty when unknown.
std::filesystem::path hostModulePathOf(const void* address);
// The same in the system's syntax ("C:\Program Files\Quorvane\adsentry.exe"), through the
// machine's drives; empty when no drive holds the file.
std::string modulePath();
std::string modulePathOf(const void* address);

}  // namespace platform::process
