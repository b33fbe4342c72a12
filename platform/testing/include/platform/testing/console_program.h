// Runs a program installed on a temporary machine as its user would from a console: its
// standard input a pipe that holds the given lines and then ends, its standard output a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"

namespace consoletest {

struct Outcome {
    int exitCode = -1;  // -1: it did not end and was stopped
    std::string output;
};

// Starts `program` (a path in the system's syntax) with a raw command line and waits for it.
inline Outcome runOnConsole(const platform::testing::TempMachine& machine, std::string_view program,
                            std::string_view commandLine, std::string_view input,
                            const platform::process::StartOptions& options = {}) {
    const std::filesystem::path outFile = machine.root() / "console.txt";
    int in[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    const int out = ::open(outFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    std::fflush(stdout);
    const int savedIn = ::dup(0);
    const int savedOut = ::dup(1);
    ::dup2(in[0], 0);
    ::dup2(out, 1);
    std::error_code error;
    platform::process::Process child =
        platform::process::startProgramWithCommandLine(program, commandLine, error, options);
    ::dup2(savedIn, 0);
    ::dup2(savedOut, 1);
    for (int fd : {savedIn, savedOut, in[0], out}) {
        ::close(fd);
    }
    Outcome run;
    EXPECT_TRUE(child.valid()) << error.message();
    if (child.valid()) {
        std::optional<int> code = child.waitFor(std::chrono::minutes(2));
        if (!code) {
            child.terminate();
        }
        run.exitCode = code.value_or(-1);
    }
    std::ifstream text(outFile);
    std::stringstream all;
    all << text.rdbuf();
    run.output = all.str();
    return run;
}

}  // namespace consoletest
