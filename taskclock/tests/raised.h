// The error an automation call raises.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/com_dispatch.h"

// The code and description of the error `call` raises; ok and "no error" when it raises none.
inline std::pair<platform::com::HResult, std::string> Error(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::com::DispatchError& e) {
        return {e.code(), e.description()};
    }
    return {platform::com::hr::kOk, "no error"};
}
