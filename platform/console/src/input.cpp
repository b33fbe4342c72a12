// The console's one reader of standard input.
#include "input.h"

#include <iostream>
#include <system_error>
#include <utility>

#include "platform/ui/window_table.h"

namespace platform::console {

ConsoleHost::Input::~Input() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    asked_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::optional<std::string> ConsoleHost::Input::readLine() {
    std::unique_lock lock(mutex_);
    askLocked();
    arrived_.wait(lock, [this] { return line_.has_value() || ended_; });
    return std::exchange(line_, std::nullopt);
}

ConsoleHost::Input::Poll ConsoleHost::Input::poll(std::string& line, ui::WindowHandle notify) {
    std::lock_guard lock(mutex_);
    if (line_) {
        line = std::move(*line_);
        line_.reset();
        return Poll::Line;
    }
    if (ended_) {
        return Poll::Ended;
    }
    notify_ = notify;
    if (reading_) {
        return Poll::Pending;
    }
    askLocked();
    return Poll::Asked;
}

void ConsoleHost::Input::askLocked() {
    if (line_ || ended_ || reading_) {
        return;
    }
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            ended_ = true;  // no reader: the input counts as ended, so nothing waits on it
            arrived_.notify_all();
            return;
        }
    }
    reading_ = true;
    asked_.notify_all();
}

void ConsoleHost::Input::work() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
        asked_.wait(lock, [this] { return reading_ || stop_; });
        if (stop_) {
            return;
        }
        lock.unlock();
        std::string line;
        const bool read = static_cast<bool>(std::getline(in_, line));
        if (read && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lock.lock();
        reading_ = false;
        if (read) {
            line_ = std::move(line);
        } else {
            ended_ = true;
        }
        const ui::WindowHandle notify = std::exchange(notify_, ui::WindowHandle{});
        arrived_.notify_all();
        if (notify) {
            lock.unlock();
            ui::post(notify, ui::msg::kNull);
            lock.lock();
        }
    }
}

}  // namespace platform::console
