/*
 * Logs each call on the module and then, except for the Opera call, counts or deletes the matching
 * URL cache entries. Each public method first passes through the same logging step, which copies
 * the parameters, runs the test hook and tracks how many calls are inside that step at once. The
 * log, the hook and the counters form one process-wide record guarded by its mutex. The hook runs
 * outside that lock, so a hook that blocks one thread still lets others enter and be counted.
 */
#include "platform/purgelib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/machine.h"
#include "platform/url_cache.h"

namespace platform::purgelib {
namespace {

struct Record {
    std::mutex mutex;
    std::vector<Call> calls;
    std::function<void(const Call&)> hook;
    int running = 0;
    int most = 0;
};

Record& record() {
    static Record r;
    return r;
}

void note(Call::Method method, const CPurgewellParamters* parameters) {
    Call call;
    call.method = method;
    call.browserKind = parameters != nullptr ? parameters->m_browserKind : -1;
    if (parameters != nullptr) {
        std::memcpy(call.switches, parameters->m_switches, sizeof call.switches);
    }
    Record& r = record();
    std::function<void(const Call&)> hook;
    {
        std::lock_guard lock(r.mutex);
        r.calls.push_back(call);
        // The call counts itself before the maximum is taken: with one call held in the hook, a
        // second raises running to 2 and most to 2.
        r.most = std::max(r.most, ++r.running);
        // The copy lets setCallHook replace the hook while this call still runs the old one.
        hook = r.hook;
    }
    if (hook) {
        hook(call);
    }
    std::lock_guard lock(r.mutex);
    --r.running;
}

constexpr std::int32_t kInternetExplorer = 1;

// Whether the switches of the parameter object ask for an entry of that kind.
bool asked(const CPurgewellParamters& parameters, const inet::CacheEntry& entry) {
    switch (inet::kindOf(entry)) {
        case inet::CacheKind::History:
            return parameters.m_switches[0] != 0;
        case inet::CacheKind::Cookie:
            return parameters.m_switches[1] != 0;
        case inet::CacheKind::File:
            return parameters.m_switches[2] != 0;
    }
    return false;
}

std::int32_t clamp(std::size_t count) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// The entries of Internet Explorer's cache the parameter object asks for: counted, or
// deleted. A machine that cannot be loaded has none.
std::int32_t cleanInternetExplorer(const CPurgewellParamters* parameters, bool remove) {
    if (parameters == nullptr || parameters->m_browserKind != kInternetExplorer) {
        return 0;
    }
    try {
        // Counting and deleting share this predicate, so a delete removes what a scan of the same,
        // unchanged cache counted.
        const auto which = [parameters](const inet::CacheEntry& e) {
            return asked(*parameters, e);
        };
        if (remove) {
            return clamp(inet::deleteCacheEntries(which));
        }
        const auto entries = inet::cacheEntries();
        return clamp(static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), which)));
    } catch (const machine::MachineError&) {
        return 0;
    }
}

}  // namespace

CPurgewellModule::CPurgewellModule() = default;
CPurgewellModule::~CPurgewellModule() = default;

void CPurgewellModule::Scan() {
    note(Call::Method::Scan, m_pParameters);
    m_found = cleanInternetExplorer(m_pParameters, false);
}

void CPurgewellModule::DeleteReduandantEntries() {
    note(Call::Method::DeleteReduandantEntries, m_pParameters);
    m_found = cleanInternetExplorer(m_pParameters, true);
}

void CPurgewellModule::DeleteOperaRedundantEntries() {
    // No cache work follows, so m_found keeps the value of the earlier call.
    note(Call::Method::DeleteOperaRedundantEntries, m_pParameters);
}

std::vector<Call> calls() {
    std::lock_guard lock(record().mutex);
    return record().calls;
}

void clearCalls() {
    std::lock_guard lock(record().mutex);
    record().calls.clear();
    // Calls still held in the hook stay counted: with two in progress the new maximum starts at 2,
    // not 0.
    record().most = record().running;
}

void setCallHook(std::function<void(const Call&)> hook) {
    std::lock_guard lock(record().mutex);
    record().hook = std::move(hook);
}

int mostAtOnce() {
    std::lock_guard lock(record().mutex);
    return record().most;
}

}  // namespace platform::purgelib
