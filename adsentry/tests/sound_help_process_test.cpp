// adsentry.exe on a laid-down machine, from a terminal: the Options page's Test plays the
// alert sound through the machine's sound system, and Help says that the help file, which is
// not installed, cannot be found.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "installed.h"
#include "platform/sound.h"

namespace adsentry::testing {
namespace {

std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(AdsentrySoundAndHelp, TestPlaysTheAlertAndHelpSaysTheFileIsMissing) {
    InstalledAdsentry adsentry;
    // The machine's sound device is ALSA's file plug-in, writing the samples it is given.
    const std::filesystem::path sink = adsentry.machine.root() / "sink.raw";
    const std::filesystem::path config = adsentry.machine.root() / "asound.conf";
    std::ofstream(config) << "pcm.default { type file slave { pcm { type null } } file \""
                          << sink.string() << "\" format \"raw\" }\n";
    const char* previous = std::getenv("ALSA_CONFIG_PATH");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    // The first run shows the sheet; its Help button is 9 (the word "help" lists the commands).
    adsentry.Start(
        "9\n"
        "OK\n"
        "tab Options\n"
        "Test\n");
    if (previous != nullptr) {
        ::setenv("ALSA_CONFIG_PATH", kept.c_str(), 1);
    } else {
        ::unsetenv("ALSA_CONFIG_PATH");
    }
    const auto wave = platform::sound::readWave(
        adsentry.machine.readFile(std::string(kInstalledFolder) + "\\PopUp.wav"));
    ASSERT_TRUE(wave);
    const std::string samples(wave->samples.begin(), wave->samples.end());
    EXPECT_TRUE(WaitFor([&] { return ReadHostFile(sink) == samples; }))
        << ReadHostFile(sink).size() << " bytes of " << samples.size() << "\n"
        << adsentry.Output();
    const std::string console = adsentry.Output();
    EXPECT_NE(console.find("Cannot locate HTML Help file QVHelp.chm"), std::string::npos) << console;
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing
