#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "platform/testing/temp_machine.h"

namespace sound = platform::sound;
using platform::testing::TempMachine;

namespace {

std::string le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string chunk(std::string_view id, std::string_view body) {
    std::string out = std::string(id) + le(static_cast<std::uint32_t>(body.size()), 4) + std::string(body);
    if (body.size() % 2 != 0) {
        out += '\0';
    }
    return out;
}

std::string fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned align = 0) {
    if (align == 0) {
        align = channels * bits / 8;
    }
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) +
           le(bits, 2);
}

std::string riff(std::string_view chunks) {
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + std::string(chunks);
}

// Stereo 16-bit samples that differ from frame to frame.
std::string samples(std::size_t frames) {
    std::string out;
    for (std::size_t i = 0; i < frames; ++i) {
        out += le(static_cast<std::uint32_t>(i * 7), 2) + le(static_cast<std::uint32_t>(0x8000 - i), 2);
    }
    return out;
}

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WaveReader, ReadsPcmAndRefusesTheRest) {
    const std::string data = samples(10);
    const std::string format = fmt(1, 2, 22050, 16);
    // The extensible format with the PCM sub-format.
    const std::string extensible = fmt(0xFFFE, 2, 22050, 16) + le(22, 2) + le(16, 2) + le(3, 4) +
                                   le(1, 2) + std::string(14, '\x01');
    const struct {
        const char* what;
        std::string bytes;
        std::size_t sampleBytes;  // npos: refused
    } cases[] = {
        {"plain", riff(chunk("fmt ", format) + chunk("data", data)), data.size()},
        {"other chunks first", riff(chunk("LIST", "abc") + chunk("fmt ", format) + chunk("data", data)),
         data.size()},
        {"extensible", riff(chunk("fmt ", extensible) + chunk("data", data)), data.size()},
        // Cut short: the whole frames it has (the last frame loses a byte).
        {"cut short", riff(chunk("fmt ", format) + chunk("data", data)).substr(0, 44 + data.size() - 1),
         data.size() - 4},
        {"not riff", "RIFX" + riff(chunk("fmt ", format)).substr(4), std::string::npos},
        {"compressed", riff(chunk("fmt ", fmt(2, 2, 22050, 16)) + chunk("data", data)), std::string::npos},
        {"no channels", riff(chunk("fmt ", fmt(1, 0, 22050, 16, 4)) + chunk("data", data)), std::string::npos},
        {"odd sample size", riff(chunk("fmt ", fmt(1, 2, 22050, 12)) + chunk("data", data)), std::string::npos},
        {"zero rate", riff(chunk("fmt ", fmt(1, 2, 0, 16)) + chunk("data", data)), std::string::npos},
        {"block size lies", riff(chunk("fmt ", fmt(1, 2, 22050, 16, 3)) + chunk("data", data)), std::string::npos},
        {"data first", riff(chunk("data", data) + chunk("fmt ", format)), std::string::npos},
        {"short format", riff(chunk("fmt ", format.substr(0, 10)) + chunk("data", data)), std::string::npos},
        {"no data", riff(chunk("fmt ", format)), std::string::npos},
        {"chunk size past the end", riff(chunk("fmt ", format)) + "LIST" + le(0xFFFFFFF0u, 4), std::string::npos},
        {"empty", "", std::string::npos},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto wave = sound::readWave(c.bytes, &error);
        if (c.sampleBytes == std::string::npos) {
            EXPECT_FALSE(wave) << c.what;
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(wave) << c.what << ": " << error;
        EXPECT_EQ(wave->channels, 2u) << c.what;
        EXPECT_EQ(wave->sampleRate, 22050u) << c.what;
        EXPECT_EQ(wave->bitsPerSample, 16u) << c.what;
        EXPECT_EQ(std::string(wave->samples.begin(), wave->samples.end()), data.substr(0, c.sampleBytes))
            << c.what;
    }
}

// A machine whose ALSA configuration sends the default device into a file.
class SoundPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        config_ = machine_.root() / "asound.conf";
        sink_ = machine_.root() / "sink.raw";
        writeConfig("pcm.default { type file slave { pcm { type null } } file \"" + sink_.string() +
                    "\" format \"raw\" }\n");
        ::setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
    }
    void TearDown() override {
        sound::stop();
        ::unsetenv("ALSA_CONFIG_PATH");
    }
    void writeConfig(const std::string& text) { std::ofstream(config_) << text; }

    // The sink once it holds `size` bytes (async play returns before the samples arrive).
    std::string sinkWhenFull(std::size_t size) {
        for (int i = 0; i < 500 && read(sink_).size() < size; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return read(sink_);
    }

    TempMachine machine_;
    std::filesystem::path config_;
    std::filesystem::path sink_;
    const std::string wavPath_ = "C:\\Program Files\\Quorvane\\Popup Killer\\PopUp.wav";
};

TEST_F(SoundPlayback, TheSamplesReachTheDevice) {
    const std::string data = samples(3000);
    machine_.writeFile(wavPath_, riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", data)));
    EXPECT_TRUE(sound::play(wavPath_, false));
    EXPECT_EQ(read(sink_), data);

    std::filesystem::remove(sink_);
    EXPECT_TRUE(sound::play(wavPath_, true));
    EXPECT_EQ(sinkWhenFull(data.size()), data);
}

TEST_F(SoundPlayback, WhatCannotBePlayedPlaysNothing) {
    machine_.writeFile("C:\\bad.wav", "RIFF....WAVEjunk");
    EXPECT_FALSE(sound::play("C:\\missing.wav", false));
    EXPECT_FALSE(sound::play("C:\\bad.wav", false));
    EXPECT_FALSE(sound::play("C:\\", false));
    EXPECT_FALSE(std::filesystem::exists(sink_));

    // A machine without a sound device.
    machine_.writeFile(wavPath_, riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", samples(10))));
    writeConfig("pcm.default { type hw card 97 }\n");
    EXPECT_FALSE(sound::play(wavPath_, true));
}

}  // namespace
