// The connection threads of a listener.
#include "proxyengine/listener_link.h"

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

}  // namespace proxyengine
