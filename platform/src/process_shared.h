// State that every module of the process shares.
//
// A program and each in-process server library it loads carry their own copy of this layer,
// yet some things the desktop system keeps once per process must stay one: the host that
// shows message boxes and dialogs, and the test injection points of the services. They live
// in one block, made by the first copy that starts and published in the process environment
// under kProcessSharedVariable as "<pid>:<image token>:<address>"; every later copy adopts
// it. The process id and the random bytes the kernel hands each new program image keep a
// child, or a program that replaced this one, from taking the inherited address for its own:
// they make a block of their own.
#pragma once

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::detail {

inline constexpr const char* kProcessSharedVariable = "QUORVANE_PROCESS_SHARED";

// The slots of the shared block, each holding one pointer.
enum class ProcessSlot : std::size_t {
    UiHost,      // ui::Host*: the host installed over the default one
    SchedFault,  // sched::FaultHook*: the service's fault injection
    Count
};

struct ProcessShared {
    static constexpr std::uint64_t kMagic = 0x51565053484152ull;  // "QVPSHAR"

    std::uint64_t magic = kMagic;
    std::size_t size = sizeof(ProcessShared);
    // Guards slot contents that are more than the pointer itself.
    std::mutex mutex;
    std::array<std::atomic<void*>, static_cast<std::size_t>(ProcessSlot::Count)> slots{};

    std::atomic<void*>& slot(ProcessSlot which) { return slots[static_cast<std::size_t>(which)]; }
};

// What tells this program image from any other: its random start-up bytes.
inline std::uint64_t imageToken() {
    std::uint64_t token = 0;
    if (auto bytes = ::getauxval(AT_RANDOM); bytes != 0) {
        std::memcpy(&token, reinterpret_cast<const void*>(bytes), sizeof token);
    }
    return token;
}

inline ProcessShared& adoptProcessShared() {
    const auto pid = static_cast<std::uint64_t>(::getpid());
    const std::uint64_t token = imageToken();
    if (const char* published = std::getenv(kProcessSharedVariable)) {
        std::uint64_t theirPid = 0;
        std::uint64_t theirToken = 0;
        std::uintptr_t address = 0;
        if (std::sscanf(published, "%" SCNx64 ":%" SCNx64 ":%" SCNxPTR, &theirPid, &theirToken,
                        &address) == 3 &&
            theirPid == pid && theirToken == token && address != 0) {
            auto* shared = reinterpret_cast<ProcessShared*>(address);
            // Same process and image, so the address is ours; a copy built with another
            // layout of the block keeps to itself.
            if (shared->magic == ProcessShared::kMagic && shared->size == sizeof(ProcessShared)) {
                return *shared;
            }
            static ProcessShared own;
            return own;
        }
    }
    auto* shared = new ProcessShared();  // lives as long as the process
    char value[80];
    std::snprintf(value, sizeof value, "%" PRIx64 ":%" PRIx64 ":%" PRIxPTR, pid, token,
                  reinterpret_cast<std::uintptr_t>(shared));
    ::setenv(kProcessSharedVariable, value, 1);
    return *shared;
}

inline ProcessShared& processShared() {
    static ProcessShared& shared = adoptProcessShared();
    return shared;
}

// Each copy adopts the block while it starts (the program before its threads, a library
// while it is loaded), so the environment is written only then.
inline ProcessShared& processSharedAtStart = processShared();

}  // namespace platform::detail
