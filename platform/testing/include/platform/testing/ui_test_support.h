// Test support for the window model: a scripted host that fails the test on an unexpected
// call, a virtual clock, and clean-up of windows and tray icons between tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/clock.h"
#include "platform/testing/scripted_host.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"

namespace uitest {

class UiTest : public ::testing::Test {
  protected:
    UiTest()
        : clockSource_(std::make_unique<platform::clock::ManualSource>(
              platform::clock::fromLocal({2024, 3, 0, 14, 9, 30, 0, 0}))),
          hostGuard_(host_) {}
    ~UiTest() override {
        platform::ui::destroyAllWindows();
        platform::ui::clearMessageQueue();
        platform::ui::tray::reset();
        platform::ui::setIdleHandler({});
        platform::ui::setCursor(nullptr);
    }

    platform::ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};

  private:
    platform::clock::ScopedSource clockSource_;
    platform::ui::ScopedHost hostGuard_;
};

}  // namespace uitest
