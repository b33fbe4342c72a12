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

void ListenerLink::NoteWaiting(const void* connection, platform::net::Socket* browser,
                               std::chrono::steady_clock::time_point since) {
    std::lock_guard lock(roomMutex_);
    waiting_[connection] = Waiting{browser, since};
}

void ListenerLink::ForgetWaiting(const void* connection) {
    std::lock_guard lock(roomMutex_);
    waiting_.erase(connection);
}

bool ListenerLink::EndLongestWaiting() {
    std::lock_guard lock(roomMutex_);
    auto longest = std::min_element(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
        return a.second.since < b.second.since;
    });
    if (longest == waiting_.end()) {
        return false;
    }
    // The connection closes this socket only after it has forgotten its note, which needs
    // the lock held here.
    longest->second.browser->shutdownBoth();
    waiting_.erase(longest);
    return true;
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
