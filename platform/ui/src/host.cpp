// The host of the process: the one a scope put in place, else the installed one, else the
// headless host.
#include "platform/ui/host.h"

#include <atomic>
#include <iostream>

#include "platform/sound.h"
#include "platform/ui/headless_host.h"

namespace platform::ui {

namespace {

// The libraries a program loads share this layer, and so these hosts.
std::atomic<Host*>& scopedHost() {
    static std::atomic<Host*> host{nullptr};
    return host;
}

std::atomic<Host*>& installedHost() {
    static std::atomic<Host*> host{nullptr};
    return host;
}

Host& headlessHost() {
    // Never destroyed: windows of other threads may still ask it while the process ends.
    static HeadlessHost* headless = new HeadlessHost(std::cout);
    return *headless;
}

}  // namespace

Host& host() {
    if (Host* scoped = scopedHost().load()) {
        return *scoped;
    }
    if (Host* installed = installedHost().load()) {
        return *installed;
    }
    return headlessHost();
}

void installHost(Host& host) {
    installedHost().store(&host);
}

ScopedHost::ScopedHost(Host& replacement) : previous_(scopedHost().exchange(&replacement)) {}

ScopedHost::~ScopedHost() {
    scopedHost().store(previous_);
}

bool playOnDevice(const SoundRequest& request) {
    if (request.file.empty()) {
        sound::stop();
        return true;
    }
    return sound::play(request.file, request.async);
}

}  // namespace platform::ui
