#include "adsentry/history_cleaner.h"

#include <system_error>

namespace adsentry {

CHistoryCleaner::~CHistoryCleaner() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending = false;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CHistoryCleaner::Start(const CleanerRun& run) {
    std::unique_lock lock(m_mutex);
    m_next = run;
    if (m_running) {
        m_pending = true;
        return;
    }
    m_running = true;
    // The thread of the last run has ended its work; it only has to be collected.
    if (m_thread.joinable()) {
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    try {
        m_thread = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        m_running = false;
        m_idle.notify_all();
    }
}

void CHistoryCleaner::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running; });
}

void CHistoryCleaner::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        const CleanerRun run = m_next;
        m_pending = false;
        lock.unlock();
        RunOnce(run);
        lock.lock();
        if (!m_pending || m_stopping) {
            break;
        }
    }
    m_running = false;
    m_idle.notify_all();
}

// Scan, then the removal of what was found, for each configured browser's kinds.
void CHistoryCleaner::RunOnce(const CleanerRun& run) {
    m_module.m_pParameters = &m_parameters;
    for (std::uint8_t& on : m_parameters.m_switches) {
        on = 1;
    }
    if (run.internetExplorer) {
        m_parameters.m_browserKind = kKindInternetExplorer;
        m_module.Scan();
        m_module.DeleteReduandantEntries();
    }
    if (run.netscape) {
        for (std::int32_t kind : kNetscapeKinds) {
            m_parameters.m_browserKind = kind;
            m_module.Scan();
            m_module.DeleteReduandantEntries();
        }
    }
    if (run.opera) {
        m_parameters.m_browserKind = kKindOpera;
        m_module.Scan();
        m_module.DeleteOperaRedundantEntries();
    }
}

}  // namespace adsentry
