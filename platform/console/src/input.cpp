// The console's one reader of standard input.
#include "input.h"

#include <iostream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/ui/window_table.h"

namespace platform::console {

namespace {

// The most lines read ahead while a long operation runs; the rest wait in the input.
constexpr std::size_t kMostUnread = 256;

}  // namespace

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
    arrived_.wait(lock, [this] { return !lines_.empty() || ended_; });
    if (lines_.empty()) {
        return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    if (keepReading_) {
        askLocked();
    }
    return line;
}

ConsoleHost::Input::Poll ConsoleHost::Input::poll(std::string& line, ui::WindowHandle notify) {
    std::lock_guard lock(mutex_);
    if (!lines_.empty()) {
        line = std::move(lines_.front());
        lines_.pop_front();
        if (keepReading_) {
            askLocked();  // reads on if it had stopped at the bound
        }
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

void ConsoleHost::Input::keepReading() {
    std::lock_guard lock(mutex_);
    keepReading_ = true;
    askLocked();
}

std::vector<std::string> ConsoleHost::Input::stopKeepingOn() {
    std::lock_guard lock(mutex_);
    keepReading_ = false;
    std::vector<std::string> unread(std::make_move_iterator(lines_.begin()),
                                    std::make_move_iterator(lines_.end()));
    lines_.clear();
    return unread;
}

bool ConsoleHost::Input::ended() {
    std::lock_guard lock(mutex_);
    return ended_ && lines_.empty();
}

void ConsoleHost::Input::askLocked() {
    if ((!lines_.empty() && !keepReading_) || lines_.size() >= kMostUnread || ended_ ||
        reading_) {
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
            lines_.push_back(std::move(line));
            // A long operation runs: the next line is read as soon as it is typed.
            reading_ = keepReading_ && lines_.size() < kMostUnread;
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
