// What the test server library offers.
#pragma once

#include "platform/com.h"
#include "platform/com_dispatch.h"

namespace accumulator {
inline constexpr platform::com::Guid kClsid =
    platform::com::makeGuid("{6A1F0C2E-3B7D-4E59-9A0C-1D2E3F405162}");
inline constexpr platform::com::DispId kAdd = 0x60030001;
inline constexpr platform::com::DispId kFail = 0x60030002;
inline constexpr platform::com::DispId kTotal = 0x68030000;
inline constexpr platform::com::DispId kLabel = 0x68030001;
// The failure code for which Fail raises a description of its own.
inline constexpr platform::com::HResult kDescribedFailure = platform::com::makeResult(0x80040001u);
}  // namespace accumulator
