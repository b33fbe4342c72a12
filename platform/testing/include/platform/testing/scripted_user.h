// A user who acts whenever a modal loop is idle, one step at a time: the way tests drive a
// dialog, sheet or form that a program runs modally.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

#include "platform/ui/message_queue.h"

namespace platform::testing {

class ScriptedUser {
  public:
    explicit ScriptedUser(std::deque<std::function<void()>> steps)
        : steps_(std::move(steps)), guard_([this] {
              if (steps_.empty()) {
                  ADD_FAILURE() << "a modal loop waits for a user who has nothing left to do";
                  ui::postQuit(1);
                  return true;
              }
              auto step = std::move(steps_.front());
              steps_.pop_front();
              step();
              return true;
          }) {}

  private:
    std::deque<std::function<void()>> steps_;
    ui::ScopedIdleHandler guard_;
};

}  // namespace platform::testing
