// Playing wave files on ALSA's default device, one sound at a time.
#include <alsa/asoundlib.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/machine.h"
#include "platform/sound.h"

namespace platform::sound {

namespace {

// ALSA reports its failures (no card, no configuration) on standard error; a machine without
// sound stays silent instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t formatOf(const Wave& wave) {
    switch (wave.bitsPerSample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        default:
            return SND_PCM_FORMAT_S32_LE;
    }
}

// The default device set up for the wave; null when there is none or it refuses the format.
snd_pcm_t* openDevice(const Wave& wave) {
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(quiet); });
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    constexpr unsigned kLatencyMicroseconds = 200000;
    if (snd_pcm_set_params(pcm, formatOf(wave), SND_PCM_ACCESS_RW_INTERLEAVED, wave.channels,
                           wave.sampleRate, 1, kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

struct Playback {
    std::atomic<bool> cut{false};
    std::thread worker;
    std::promise<void> done;
};

void run(snd_pcm_t* pcm, const Wave& wave, Playback& playback) {
    const std::size_t frameBytes = wave.frameBytes();
    const std::size_t frames = wave.samples.size() / frameBytes;
    constexpr std::size_t kChunk = 1024;
    std::size_t at = 0;
    while (at < frames && !playback.cut.load()) {
        const std::size_t count = std::min(kChunk, frames - at);
        const snd_pcm_sframes_t written =
            snd_pcm_writei(pcm, wave.samples.data() + at * frameBytes, count);
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                break;
            }
            continue;
        }
        at += static_cast<std::size_t>(written);
    }
    if (playback.cut.load()) {
        snd_pcm_drop(pcm);
    } else {
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}

class Player {
  public:
    ~Player() {
        cutOff();
        snd_config_update_free_global();
    }

    bool play(Wave wave, bool async) {
        std::unique_lock lock(mutex_);
        cutOffLocked();
        snd_pcm_t* pcm = openDevice(wave);
        if (pcm == nullptr) {
            return false;
        }
        auto playback = std::make_shared<Playback>();
        std::future<void> finished = playback->done.get_future();
        playback->worker = std::thread([pcm, wave = std::move(wave), p = playback.get()] {
            run(pcm, wave, *p);
            p->done.set_value();
        });
        current_ = playback;
        lock.unlock();
        if (!async) {
            finished.wait();
        }
        return true;
    }

    void cutOff() {
        std::lock_guard lock(mutex_);
        cutOffLocked();
    }

  private:
    void cutOffLocked() {
        if (current_) {
            current_->cut.store(true);
            current_->worker.join();
            current_.reset();
        }
    }

    std::mutex mutex_;
    std::shared_ptr<Playback> current_;
};

Player& player() {
    static Player p;
    return p;
}

std::optional<std::string> readFile(std::string_view path) {
    std::optional<std::filesystem::path> host;
    try {
        host = machine::current().toHost(path);
    } catch (const machine::MachineError&) {
        return std::nullopt;
    }
    std::error_code error;
    if (!host || !std::filesystem::is_regular_file(*host, error)) {
        return std::nullopt;
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool play(std::string_view path, bool async) {
    const std::optional<std::string> bytes = readFile(path);
    if (!bytes) {
        return false;
    }
    std::optional<Wave> wave = readWave(*bytes);
    if (!wave || wave->samples.empty()) {
        return false;
    }
    return player().play(std::move(*wave), async);
}

void stop() {
    player().cutOff();
}

}  // namespace platform::sound
