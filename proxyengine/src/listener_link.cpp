// The connection threads of a listener, and the room it makes when descriptors run out.
#include "proxyengine/listener_link.h"

#include <algorithm>
#include <thread>

#include "proxyengine/settings.h"

namespace proxyengine {

bool ListenerLink::StartConnectionThread(std::function<void()> body, std::size_t stackBytes) {
    std::list<Worker> finished;
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        auto next = std::next(it);
        if (it->done->load()) {
            finished.splice(finished.end(), workers_, it);
        }
        it = next;
    }
    for (auto& worker : finished) {
        worker.thread.join();
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    platform::thread::Thread thread;
    if (!thread.start(
            [body = std::move(body), done] {
                body();
                done->store(true);
            },
            stackBytes)) {
        return false;
    }
    workers_.push_back({std::move(thread), std::move(done)});
    return true;
}

void ListenerLink::JoinConnectionThreads() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        if (worker.thread.joinable()) {
            worker.thread.join();
        }
    }
}

void ListenerLink::Enter(WaitingNote& note) {
    std::lock_guard lock(roomMutex_);
    notes_.push_back(&note);
}

void ListenerLink::Leave(WaitingNote& note) {
    std::lock_guard lock(roomMutex_);
    std::erase(notes_, &note);
}

bool ListenerLink::EndLongestWaiting() {
    std::lock_guard lock(roomMutex_);
    for (;;) {
        WaitingNote* longest = nullptr;
        std::int64_t since = WaitingNote::kNotWaiting;
        for (WaitingNote* note : notes_) {
            const std::int64_t s = note->since_.load(std::memory_order_acquire);
            if (s != WaitingNote::kNotWaiting && (longest == nullptr || s < since)) {
                longest = note;
                since = s;
            }
        }
        if (longest == nullptr) {
            return false;
        }
        // Taken unless the connection has begun a request meanwhile (then it is looked for
        // again). The connection closes this socket only after it has left, which needs the
        // lock held here.
        if (longest->since_.compare_exchange_strong(since, WaitingNote::kNotWaiting)) {
            longest->browser_.shutdownBoth();
            return true;
        }
    }
}

void ListenerLink::FillReserve() {
    std::lock_guard lock(roomMutex_);
    while (reserve_.size() < static_cast<std::size_t>(kReserveDescriptors)) {
        platform::net::Socket spare = platform::net::Socket::createTcp();
        if (!spare.valid()) {
            return;
        }
        reserve_.push_back(std::move(spare));
    }
}

bool ListenerLink::MakeRoom() {
    const bool ended = EndLongestWaiting();
    {
        std::lock_guard lock(roomMutex_);
        if (!reserve_.empty()) {
            reserve_.pop_back();
            return true;
        }
    }
    if (ended) {
        // The ended connection lets go of its descriptors as soon as its thread wakes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended;
}

}  // namespace proxyengine
