#include "platform/purgelib.h"

#include <algorithm>
#include <cstring>
#include <mutex>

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
        r.most = std::max(r.most, ++r.running);
        hook = r.hook;
    }
    if (hook) {
        hook(call);
    }
    std::lock_guard lock(r.mutex);
    --r.running;
}

}  // namespace

CPurgewellModule::CPurgewellModule() = default;
CPurgewellModule::~CPurgewellModule() = default;

void CPurgewellModule::Scan() {
    note(Call::Method::Scan, m_pParameters);
}

void CPurgewellModule::DeleteReduandantEntries() {
    note(Call::Method::DeleteReduandantEntries, m_pParameters);
}

void CPurgewellModule::DeleteOperaRedundantEntries() {
    note(Call::Method::DeleteOperaRedundantEntries, m_pParameters);
}

std::vector<Call> calls() {
    std::lock_guard lock(record().mutex);
    return record().calls;
}

void clearCalls() {
    std::lock_guard lock(record().mutex);
    record().calls.clear();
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
