// Runs a program installed on a temporary machine as its user would from a console: its
// standard input a file that holds the given lines and then ends, its standard output a file.
#pragma once

#include <gtest/gtest.h>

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
    const std::filesystem::path inFile = machine.root() / "console-input.txt";
    const std::filesystem::path outFile = machine.root() / "console.txt";
    std::ofstream(inFile, std::ios::binary) << input;
    platform::process::StartOptions redirected = options;
    redirected.standardInput = inFile;
    redirected.standardOutput = outFile;
    std::error_code error;
    platform::process::Process child =
        platform::process::startProgramWithCommandLine(program, commandLine, error, redirected);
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
