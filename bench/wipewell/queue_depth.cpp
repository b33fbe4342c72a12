// The shredder's pass writer against its queue depth: the same files overwritten pass after
// pass in 64 KiB writes, each written through and bypassing the cache, with 1, 2, 4 ... writes
// in flight (a handle of its own for each, as the shredder opens them). The depths take turns
// in every round; each figure is the median of the rounds. Run by shred_bench.sh, on the
// machine its QUORVANE_ROOT names:
//
//   wipewell_queue_depth FOLDER FILES SIZE-MIB PASSES ROUNDS DEPTH...
//
// FOLDER is a folder of that machine ("C:\bench"); the files are made there and removed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "wipewell/pass_writer.h"

namespace fs = platform::fs;
using wipewell::PassWriter;

namespace {

constexpr std::size_t kStep = 64 * 1024;

struct Options {
    std::string folder;
    int files = 0;
    std::uint64_t bytes = 0;
    int passes = 0;
    int rounds = 0;
    std::vector<int> depths;
};

std::string FileName(const Options& o, int i) { return o.folder + "\\q" + std::to_string(i) + ".bin"; }

bool MakeFiles(const Options& o) {
    std::vector<char> chunk(1 << 20);
    std::mt19937_64 random(42);
    for (int i = 0; i < o.files; ++i) {
        fs::File file;
        fs::OpenOptions options;
        options.access = fs::access::kRead | fs::access::kWrite;
        options.disposition = fs::Disposition::CreateAlways;
        if (file.open(FileName(o, i), options) != fs::Error::None) {
            return false;
        }
        for (std::uint64_t at = 0; at < o.bytes; at += chunk.size()) {
            for (char& c : chunk) {
                c = static_cast<char>(random());
            }
            std::size_t done = 0;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), o.bytes - at));
            if (file.write(chunk.data(), n, done) != fs::Error::None || done != n) {
                return false;
            }
        }
        if (file.flush() != fs::Error::None) {
            return false;
        }
    }
    return true;
}

// Seconds for every pass over every file at `depth` writes in flight; negative on a failure.
double Shred(const Options& o, int depth, const char* buffer) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < o.files; ++i) {
        fs::File file;
        fs::OpenOptions options;
        options.access = fs::access::kRead | fs::access::kWrite;
        options.share = fs::share::kRead | fs::share::kWrite;
        options.writeThrough = true;
        options.unbuffered = true;
        if (file.open(FileName(o, i), options) != fs::Error::None) {
            return -1;
        }
        std::vector<fs::File> extra;
        const std::vector<fs::File*> handles = wipewell::HandlesForWriters(file, depth, extra);
        if (handles.size() != static_cast<std::size_t>(depth)) {
            return -1;
        }
        std::optional<PassWriter> writer;
        writer.emplace(depth, wipewell::WriteThroughHandles(handles, buffer));
        for (int pass = 0; pass < o.passes; ++pass) {
            if (writer->WritePass(o.bytes, kStep, [] { return true; }).error != fs::Error::None) {
                return -1;
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s FOLDER FILES SIZE-MIB PASSES ROUNDS DEPTH...\n", argv[0]);
        return 2;
    }
    Options o;
    o.folder = argv[1];
    o.files = std::atoi(argv[2]);
    o.bytes = std::strtoull(argv[3], nullptr, 10) * 1024 * 1024;
    o.passes = std::atoi(argv[4]);
    o.rounds = std::atoi(argv[5]);
    for (int i = 6; i < argc; ++i) {
        o.depths.push_back(std::max(std::atoi(argv[i]), 1));
    }
    fs::createFolder(o.folder);
    auto* buffer = static_cast<char*>(std::aligned_alloc(4096, kStep));
    std::fill(buffer, buffer + kStep, '\0');

    std::map<int, std::vector<double>> seconds;
    for (int round = 0; round < o.rounds; ++round) {
        // The order turns from round to round, so that a disk that changes pace weighs on all.
        std::vector<int> order = o.depths;
        std::rotate(order.begin(), order.begin() + round % static_cast<int>(order.size()), order.end());
        for (int depth : order) {
            if (!MakeFiles(o)) {
                std::fprintf(stderr, "the files could not be made in %s\n", o.folder.c_str());
                return 1;
            }
            const double s = Shred(o, depth, buffer);
            if (s < 0) {
                std::fprintf(stderr, "a write at depth %d failed\n", depth);
                return 1;
            }
            seconds[depth].push_back(s);
        }
    }
    for (int i = 0; i < o.files; ++i) {
        fs::deleteFile(FileName(o, i));
    }
    fs::removeFolder(o.folder);
    std::free(buffer);

    const double mib = static_cast<double>(o.bytes) * o.files * o.passes / (1024.0 * 1024.0);
    double best = 0;
    std::map<int, double> rate;
    for (auto& [depth, list] : seconds) {
        std::sort(list.begin(), list.end());
        rate[depth] = mib / list[list.size() / 2];
        best = std::max(best, rate[depth]);
    }
    for (int depth : o.depths) {
        std::printf("  depth %3d  %8.1f MiB/s  %5.2f of the best  %s\n", depth, rate[depth],
                    rate[depth] / best,
                    std::string(static_cast<std::size_t>(40 * rate[depth] / best), '#').c_str());
    }
    return 0;
}
