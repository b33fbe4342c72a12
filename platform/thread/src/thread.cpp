#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform::thread {

namespace {

constexpr std::size_t kStackFactor = kAddressChecked ? 4 : 1;

void* runBody(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

std::size_t stackSize(std::size_t wanted) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    std::size_t size = std::max<std::size_t>(wanted * kStackFactor, PTHREAD_STACK_MIN);
    return (size + pageSize - 1) / pageSize * pageSize;
}

}  // namespace

Thread::~Thread() {
    join();
}

Thread::Thread(Thread&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), started_(std::exchange(other.started_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        join();
        handle_ = std::exchange(other.handle_, 0);
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

bool Thread::start(std::function<void()> body, std::size_t stackBytes) {
    join();
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    ::pthread_attr_setstacksize(&attributes, stackSize(stackBytes));
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t handle{};
    const int result = ::pthread_create(&handle, &attributes, runBody, owned.get());
    ::pthread_attr_destroy(&attributes);
    if (result != 0) {
        return false;
    }
    owned.release();
    handle_ = static_cast<unsigned long>(handle);
    started_ = true;
    return true;
}

void Thread::join() {
    if (started_) {
        ::pthread_join(static_cast<pthread_t>(handle_), nullptr);
        started_ = false;
        handle_ = 0;
    }
}

}  // namespace platform::thread
