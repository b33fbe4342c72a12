/*
 * Writes the registry of a fresh Windows 98 or Windows XP machine and reads values back in a form
 * tests can compare. LayDownRegistry writes the keys both families share, then those of the chosen
 * family, with the Layout deciding which optional values exist. Data goes in as raw bytes built by
 * Sz and Dword, so tests can check exactly what is stored. It all acts on the current machine's
 * registry, so a test sets up its machine first.
 */
#include "registry_fixtures.h"

#include <gtest/gtest.h>

#include "linktuner/modem_boost.h"
#include "linktuner/tuning_registry.h"
#include "platform/atomic_file.h"

namespace linktuner::testing {

namespace reg = platform::registry;
using reg::Root;
using reg::ValueType;

namespace {

// ASSERT_EQ needs a function returning void, and on failure it leaves only this function: the
// caller goes on with its next value, and the test is marked as failed with the full path.
void Put(const reg::Key& key, std::string_view name, ValueType type, std::string_view bytes) {
    ASSERT_EQ(key.setValue(name, type, bytes), reg::Status::Success) << key.path() << "\\" << name;
}

void PutSz(const reg::Key& key, std::string_view name, std::string_view text) {
    Put(key, name, ValueType::String, Sz(text));
}

void PutDword(const reg::Key& key, std::string_view name, std::uint32_t n) {
    Put(key, name, ValueType::DWord, Dword(n));
}

void LayDownCommon(WindowsFamily family, const Layout& layout) {
    const reg::Key program = CreateKey(Root::CurrentUser, kProgramKey);
    PutSz(program, "AppPath", kAppPath);
    PutSz(program, "Language", "English");

    const reg::Key ie = CreateKey(Root::CurrentUser, kInternetSettingsKey);
    PutSz(ie, "User Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Win32)");
    PutDword(ie, "EnableHttp1_1", 1);
    PutDword(ie, "ProxyEnable", 0);
    // Zero leaves the value out altogether, so a test can tell a limit that is not set from one
    // that is.
    if (layout.http10 != 0) {
        PutDword(ie, "MaxConnectionsPer1_0Server", layout.http10);
    }
    if (layout.http11 != 0) {
        PutDword(ie, "MaxConnectionsPerServer", layout.http11);
    }

    const std::string modemClass(ModemClassKey(family));
    const reg::Key modems = CreateKey(Root::LocalMachine, modemClass);
    PutSz(modems, "", "Modem");
    PutSz(modems, "Class", "Modem");
    for (std::size_t i = 0; i < layout.modems.size(); ++i) {
        char name[24];
        // Subkeys are numbered from 0000 in the order of the vector, while ports count from one:
        // the modem at index 1 is 0001 on COM2. The buffer has room for the 20 digits of the
        // largest 64-bit index.
        std::snprintf(name, sizeof name, "%04zu", i);
        const reg::Key modem = modems.create(name);
        PutSz(modem, "DriverDesc", "Standard 56000 bps V90 Modem");
        PutSz(modem, "AttachedTo", "COM" + std::to_string(i + 1));
        // Stored exactly as given, so a test can lay down records that are too short.
        Put(modem, "Properties", ValueType::Binary, layout.modems[i]);
        PutSz(modem, "Manufacturer", "(Standard Modem Types)");
    }
}

// The adapter and TCP/IP numbers are crossed on purpose: dial-up adapter 0001 is bound to
// MSTCP\0000, and VPN adapter 0000 to MSTCP\0001. To find the dial-up MTU a reader has to follow
// the binding to the MSTCP instance, then its Driver value to NetTrans\0000; using the adapter's
// own number would lead to the VPN's transport.
void LayDownWindows98(const Layout& layout) {
    // Two network adapters: a VPN adapter first, then the dial-up adapter.
    const reg::Key vpn = CreateKey(Root::LocalMachine, "Enum\\Root\\Net\\0000");
    PutSz(vpn, "DeviceDesc", "Microsoft Virtual Private Networking Adapter");
    PutSz(vpn, "Class", "Net");
    PutSz(vpn, "Driver", "Net\\0001");
    PutSz(vpn.create("Bindings"), "MSTCP\\0001", "");
    if (layout.dialUpAdapter) {
        const reg::Key dialUp = CreateKey(Root::LocalMachine, "Enum\\Root\\Net\\0001");
        PutSz(dialUp, "DeviceDesc", "Dial-Up Adapter");
        PutSz(dialUp, "Class", "Net");
        PutSz(dialUp, "Driver", "Net\\0000");
        PutSz(dialUp, "HardwareID", "*PNP8387");
        const reg::Key bindings = dialUp.create("Bindings");
        // The binding is the value's name and its data is empty. NETBEUI comes first, so taking
        // the first binding would not find TCP/IP.
        PutSz(bindings, "NETBEUI\\0000", "");
        PutSz(bindings, "MSTCP\\0000", "");
    }
    for (const char* instance : {"0000", "0001"}) {
        const reg::Key mstcp =
            CreateKey(Root::LocalMachine, std::string(kEnumMstcpKey) + "\\" + instance);
        PutSz(mstcp, "Class", "NetTrans");
        PutSz(mstcp, "DeviceDesc", "TCP/IP");
        PutSz(mstcp, "Driver", std::string("NetTrans\\") + instance);
        const reg::Key transport =
            CreateKey(Root::LocalMachine, std::string(kNetTransKey) + "\\" + instance);
        PutSz(transport, "DriverDesc", "TCP/IP");
        PutSz(transport, "IPAddress", "0.0.0.0");
        PutSz(transport, "IPMask", "0.0.0.0");
        PutSz(transport, "DeviceVxDs", "vtcp.386,vip.386,vdhcp.386");
        // Only the transport behind the dial-up adapter gets the MTU and MSS. The string_view
        // makes this a comparison of text; two char pointers would compare addresses.
        if (std::string_view(instance) == "0000") {
            if (!layout.maxMtu.empty()) {
                PutSz(transport, "MaxMTU", layout.maxMtu);
            }
            if (!layout.maxMss.empty()) {
                PutSz(transport, "MaxMSS", layout.maxMss);
            }
        }
    }
    const reg::Key vxd = CreateKey(Root::LocalMachine, kMstcpKey);
    PutSz(vxd, "StaticVxD", "VTCP.386");
    Put(vxd, "Start", ValueType::Binary, std::string(1, '\0'));
    PutSz(vxd, "EnableDNS", "0");
    PutSz(vxd, "LMHostFile", "C:\\WINDOWS\\LMHOSTS");
}

void LayDownWindowsXp(const Layout& layout) {
    const reg::Key params = CreateKey(Root::LocalMachine, kTcpipParametersKey);
    PutSz(params, "Hostname", "quorvane");
    PutSz(params, "NV Hostname", "quorvane");
    PutSz(params, "Domain", "");
    Put(params, "DataBasePath", ValueType::ExpandString,
        Sz("%SystemRoot%\\System32\\drivers\\etc"));
    PutDword(params, "ForwardBroadcasts", 0);
    PutDword(params, "IPEnableRouter", 0);
    PutDword(params, "EnableICMPRedirect", 1);
    PutDword(params, "DeadGWDetectDefault", 1);
    const char* interfaces[] = {
        "{2A6C8F4E-6D1B-4C3A-9E1F-0B5D7C3E2A11}",
        "{6F1E3B2C-8A4D-4E5F-A1B2-C3D4E5F60718}",
        "{B3D2C1A0-9F8E-4D7C-B6A5-948372615049}",
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const reg::Key item =
            CreateKey(Root::LocalMachine, std::string(kInterfacesKey) + "\\" + interfaces[i]);
        PutDword(item, "EnableDHCP", 1);
        // Seven characters and two zeros, one ending the string and one ending the list. The
        // length of 9 is given because construction from a plain literal would stop at the first
        // zero.
        Put(item, "IPAddress", ValueType::MultiString, std::string("0.0.0.0\0\0", 9));
        PutSz(item, "DhcpIPAddress", "192.168.0." + std::to_string(10 + i));
        // Only the middle interface carries an MTU, so code that looks at just the first or the
        // last one misses it.
        if (i == 1 && layout.interfaceMtu != 0) {
            PutDword(item, "MTU", layout.interfaceMtu);
        }
    }
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Stored.
// Bytes outside printable ASCII appear as hex, 0xC2 as \xc2; the unsigned char keeps the shifted
// index from going negative.
void PrintTo(const Stored& v, std::ostream* out) {
    *out << '"' << v.name << "\" type " << static_cast<std::uint32_t>(v.type) << " [";
    for (unsigned char c : v.data) {
        if (c >= 0x20 && c < 0x7f) {
            *out << c;
        } else {
            *out << "\\x"
                 << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        }
    }
    *out << ']';
}

std::vector<Stored> ValuesOf(Root root, std::string_view path) {
    std::vector<Stored> out;
    for (const reg::Value& v : OpenKey(root, path).values()) {
        out.push_back({v.name, v.type, v.data});
    }
    return out;
}

// Any status but Success gives nullopt, so an absent value and a failed read look the same to the
// caller.
std::optional<Stored> ValueOf(Root root, std::string_view path, std::string_view name) {
    reg::Value v;
    if (OpenKey(root, path).readValue(name, v) != reg::Status::Success) {
        return std::nullopt;
    }
    return Stored{v.name, v.type, v.data};
}

// The terminating zero is part of the stored data: "0" becomes two bytes.
std::string Sz(std::string_view text) {
    std::string bytes(text);
    bytes += '\0';
    return bytes;
}

// Low byte first whatever the host's byte order: 57600 is 0xE100 and gives 00 E1 00 00.
std::string Dword(std::uint32_t n) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    }
    return bytes;
}

reg::Key OpenKey(Root root, std::string_view path) {
    return reg::root(root).open(path, reg::Access::Read);
}

reg::Key CreateKey(Root root, std::string_view path) {
    reg::Key key = reg::root(root).create(path);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(key) << path;
    return key;
}

void LayDownRegistry(WindowsFamily family, const Layout& layout) {
    LayDownCommon(family, layout);
    if (family == WindowsFamily::Windows9x) {
        LayDownWindows98(layout);
    } else {
        LayDownWindowsXp(layout);
    }
}

// Eight fields of four bytes each. The port rate is the seventh, hence its offset of 6 * 4 = 24;
// adding or reordering fields before it would move the bytes the modem tests look at.
std::string ModemProperties(std::uint32_t maxPortRate) {
    // Dial options, call set-up time-out, inactivity time-out, speaker volume, speaker
    // mode, modem options, maximum port rate, maximum connection rate.
    std::string bytes = Dword(0x1C6) + Dword(255) + Dword(90) + Dword(7) + Dword(15) +
                        Dword(0x3F7) + Dword(maxPortRate) + Dword(56000);
    return bytes;
}

std::string HiveSnapshot() {
    std::string all;
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        std::string bytes;
        std::error_code error;
        platform::readFile(reg::current().hiveFile(root), bytes, error);
        all += bytes;
        // The separator marks where one hive ends, so bytes moving from one file to the other
        // cannot leave the snapshot unchanged.
        all += "\n--\n";
    }
    return all;
}

}  // namespace linktuner::testing
