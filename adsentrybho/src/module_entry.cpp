// The library's entry for its loading into a process and its unloading: it refuses the
// desktop shell, and in the browser it starts the blocker when asked to and counts the browser
// processes, telling the blocker when the last one ended.
#include <cctype>
#include <system_error>

#include "adsentrybho/adsentrybho.h"
#include "library.h"
#include "platform/bus.h"
#include "platform/com_server.h"
#include "platform/displays.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/sync.h"

namespace adsentrybho {

namespace {

namespace sync = platform::sync;

// The counter while this process is a counted browser process.
sync::SharedCounter g_browserCount;
bool g_counted = false;

// The host process's own file name, lower-cased.
std::string HostFileName() {
    std::string path = platform::process::modulePath();
    if (path.empty()) {
        path = platform::process::hostModulePath().filename().string();
    }
    std::string name = path.substr(path.rfind('\\') + 1);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Lowers the counter, never below zero; returns the value it holds after.
std::int32_t LeaveCount(sync::SharedCounter& counter) {
    std::int32_t value = counter.load();
    while (value > 0) {
        const std::int32_t seen = counter.compareExchange(value - 1, value);
        if (seen == value) {
            return value - 1;
        }
        value = seen;
    }
    return value;
}

bool AttachBrowser() {
    std::error_code error;
    sync::SharedCounter counter = sync::SharedCounter::openNamed(kBrowserCounterName, error);
    if (FindBlockerWindow()) {
        // A blocker that ran before the first browser is never told to quit.
        if (counter) {
            counter.compareExchange(1, 0);
            counter.increment();
        }
    } else {
        const std::string folder = LibraryFolder();
        if (platform::profile::readInt(folder + "\\QVINI.ini", "QuorvaneRevarIzivar", "Startup",
                                       0) != 1) {
            return false;
        }
        // A blocker that cannot be started leaves the browser counted all the same.
        platform::process::startProgram(folder + "\\adsentry.exe", {}, error);
        if (counter) {
            counter.increment();
        }
    }
    g_counted = static_cast<bool>(counter);
    g_browserCount = std::move(counter);
    return true;
}

void DetachBrowser() {
    // Only a process that was counted leaves the count.
    if (!std::exchange(g_counted, false)) {
        return;
    }
    if (LeaveCount(g_browserCount) < 1) {
        if (const auto window = FindBlockerWindow()) {
            platform::bus::postMessage(*window, WM_BROWSERS_CLOSED, 0, 0);
        }
    }
    g_browserCount.close();
}

// Whether the library takes the process it is loaded into (Attach); what it does when the
// process lets it go (Detach).
bool OnModuleEvent(platform::com::ModuleEvent event) {
    using platform::com::ModuleEvent;
    try {
        const std::string host = HostFileName();
        const bool browser = host.find("iexplore.exe") != std::string::npos;
        if (event == ModuleEvent::Attach) {
            if (host.find("explorer.exe") != std::string::npos) {
                return false;
            }
            return !browser || AttachBrowser();
        }
        if (browser) {
            DetachBrowser();
        }
    } catch (const std::exception&) {
        // The machine cannot be read: nothing is counted or told.
    }
    return true;
}

}  // namespace

}  // namespace adsentrybho

QV_COM_EXPORT bool DllMain(platform::com::ModuleEvent event) {
    const bool taken = adsentrybho::OnModuleEvent(event);
    if (taken && event == platform::com::ModuleEvent::Attach) {
        // The library stays in the process: its boxes show on the display the host chose, or
        // on the one it chooses now for a host that did not.
        platform::displays::choose();
    }
    return taken;
}
