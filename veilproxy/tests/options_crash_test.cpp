// Options.opt when the program is killed in the middle of saving it: the file read back is
// always a whole options file, the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"
#include "veilproxy/options_file.h"

namespace {

using namespace std::chrono_literals;

TEST(OptionsCrash, AProcessKilledWhileSavingLeavesAReadableFile) {
    platform::testing::TempMachine machine;
    const std::string file = "C:\\Options.opt";
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        std::error_code error;
        platform::process::Process saver = platform::process::start(
            QV_OPTIONS_SAVER, {file, "20000"}, error);
        ASSERT_TRUE(saver.valid()) << error.message();
        // Let it save whole at least once, then kill it at some moment of a later save.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (machine.readFile(file).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
        ::kill(saver.id(), SIGKILL);
        saver.wait();

        veilproxy::COptions options;
        veilproxy::CSiteList sites;
        const auto loaded = veilproxy::LoadOptions(file, options, sites);
        ASSERT_EQ(loaded.status, veilproxy::LoadStatus::Loaded) << round << ": " << loaded.error;
        EXPECT_EQ(sites.Size(), 20000u);
    }
}

}  // namespace
