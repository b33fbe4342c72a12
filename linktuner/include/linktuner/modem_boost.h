// Modem detection and the port-rate boost. Each modem record (a subkey of the modem device
// class) has a binary value "Properties" whose bytes 24 to 27 hold the modem's maximum port
// rate, little endian. The boost turns the rate 115200 (bytes 25, 26 = C2 01) into 920064
// (0A 0E), so the modem's properties offer the faster port speeds.
#pragma once

#include <string_view>

#include "linktuner/registry_outcome.h"
#include "linktuner/tuner_app.h"

namespace linktuner {

// HKEY_LOCAL_MACHINE key of the modem device class of a Windows family.
std::string_view ModemClassKey(WindowsFamily family);

// A Properties value that records the maximum port rate 115200: at least 27 bytes, byte 25
// 0xC2 and byte 26 0x01.
bool IsBoostableModemRecord(std::string_view properties);

// Whether a modem of the family's class records the rate 115200. Opens keys for reading only.
bool FindBoostableModem(WindowsFamily family);
// Sets the application's modem-boost flag when such a modem exists; never clears it.
void DetectBoostableModem(CTunerApp& app);

// Raises the recorded rate of every modem at 115200 (byte 25 = 0x0A, byte 26 = 0x0E),
// writing the whole value back as REG_BINARY; other modems are left alone.
RegistryOutcome BoostModemPorts(WindowsFamily family);

}  // namespace linktuner
