// A host program of the machine (the browser, the shell) run as its user runs it: its standard
// input a pipe the test writes lines to and closes to close the program, its output collected
// in a file. Programs it starts share that input and output, as they share a console.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"

namespace hosttest {

class HostProcess {
  public:
    HostProcess(const platform::testing::TempMachine& machine, const std::string& program,
                const std::string& name, const std::vector<std::string>& args = {})
        : output_(machine.root() / (name + ".out")) {
        // The program's input is a pipe of the file system. The test holds it open (for
        // reading and writing, which never waits for the other end) until it closes the
        // program.
        const std::filesystem::path input = machine.root() / (name + ".in");
        EXPECT_EQ(::mkfifo(input.c_str(), 0600), 0);
        input_ = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(input_, 0);
        platform::process::StartOptions options;
        options.standardInput = input;
        options.standardOutput = output_;
        std::error_code error;
        process_ = platform::process::startProgram(program, args, error, options);
        EXPECT_TRUE(process_.valid()) << program << ": " << error.message();
    }
    ~HostProcess() {
        close();
        if (process_.valid() && process_.running()) {
            process_.terminate();
        }
    }

    std::string output() const {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the output holds `text`; false when the program ended first or took too long.
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find(text) != std::string::npos) {
                return true;
            }
            if (!process_.valid() || !process_.running()) {
                return output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The user types a line.
    void type(const std::string& line) {
        const std::string bytes = line + "\n";
        EXPECT_EQ(::write(input_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Waits for the program to end by itself, leaving its input open for the programs it
    // started; its exit code (-1 when it did not end in time).
    int waitForExit() {
        if (!process_.valid()) {
            return -1;
        }
        return process_.waitFor(std::chrono::seconds(60)).value_or(-1);
    }
    // The user closes the program; its exit code (-1 when it did not end in time).
    int close() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (!process_.valid()) {
            return -1;
        }
        return process_.waitFor(std::chrono::seconds(60)).value_or(-1);
    }

  private:
    std::filesystem::path output_;
    platform::process::Process process_;
    int input_ = -1;
};

}  // namespace hosttest
