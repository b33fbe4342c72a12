// The test injection point of the service's interfaces, and what the calls share.
#include "sched_call.h"

#include "platform/com_string.h"

namespace platform::sched {

namespace {

detail::Guarded<FaultHook> g_fault;

}  // namespace

void setFault(FaultHook hook) {
    g_fault.set(std::move(hook));
}

namespace detail {

HResult fault(std::string_view call) {
    const FaultHook hook = g_fault.get();
    if (!hook) {
        return com::hr::kOk;
    }
    HResult r = hook(call);
    return com::failed(r) ? r : com::hr::kOk;
}

HResult handString(std::u16string_view text, char16_t** out) {
    if (out == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *out = com::taskString(text);
    return *out == nullptr ? com::hr::kOutOfMemory : com::hr::kOk;
}

}  // namespace detail

}  // namespace platform::sched
