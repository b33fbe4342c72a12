#include "platform/memory.h"

#include <malloc.h>

#include <climits>
#include <fstream>
#include <string>

namespace platform::memory {

namespace {

// A "Name:   value" line of /proc/self/status; 0 when missing.
std::uint64_t statusValue(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ':') {
            return std::stoull(line.substr(name.size() + 1));
        }
    }
    return 0;
}

}  // namespace

void configureHeap(std::size_t largeBlockBytes, std::size_t keptFreeBytes, int heaps) {
    auto clamp = [](std::size_t bytes) {
        return static_cast<int>(bytes > INT_MAX ? INT_MAX : bytes);
    };
    ::mallopt(M_MMAP_THRESHOLD, clamp(largeBlockBytes));
    ::mallopt(M_TRIM_THRESHOLD, clamp(keptFreeBytes));
    ::mallopt(M_ARENA_MAX, heaps > 0 ? heaps : 1);
}

void returnFreeMemory() {
    ::malloc_trim(0);
}

std::uint64_t residentBytes() {
    return statusValue("VmRSS") * 1024;
}

std::uint64_t peakResidentBytes() {
    return statusValue("VmHWM") * 1024;
}

int threadCount() {
    return static_cast<int>(statusValue("Threads"));
}

}  // namespace platform::memory
