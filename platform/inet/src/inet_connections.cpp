/*
 * Reads and changes the proxy settings of single connections, stored as binary registry values of
 * the current user. A record is three little-endian 32-bit numbers, three length-prefixed texts
 * and a tail of bytes carried along unread. A change parses the stored record, replaces the fields
 * the options carry, raises the counter and writes the record back whole. For the empty connection
 * name, which means the LAN, it then copies the proxy settings to the Internet Settings key.
 */
#include "platform/inet_connections.h"

namespace platform::inet {

namespace {

namespace reg = platform::registry;

// Does no bounds check, so the caller must know that four bytes follow `at`. The bytes 01 02 00 00
// give 0x0201, which is 513; the step through unsigned char keeps bytes above 0x7F from being
// sign-extended.
std::uint32_t readLe32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

void putLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Reads one length-prefixed text at `at`; false when the record ends before it does.
bool readText(std::string_view bytes, std::size_t& at, std::string& text) {
    // `at` starts at 12 in a record of at least 12 bytes and moves only over checked bytes, so
    // this subtraction cannot wrap.
    if (bytes.size() - at < 4) {
        return false;
    }
    const std::uint32_t length = readLe32(bytes, at);
    at += 4;
    // The length is compared with what is left instead of adding it to `at`, so a huge length
    // cannot overflow the sum.
    if (length > bytes.size() - at) {
        return false;
    }
    text.assign(bytes.substr(at, length));
    at += length;
    return true;
}

void putText(std::string& out, std::string_view text) {
    putLe32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

std::string recordName(std::string_view connection) {
    return connection.empty() ? std::string(kLanRecord) : std::string(connection);
}

}  // namespace

std::optional<ConnectionRecord> parseConnectionRecord(std::string_view bytes) {
    if (bytes.size() < 12) {
        return std::nullopt;
    }
    ConnectionRecord record;
    record.version = readLe32(bytes, 0);
    record.counter = readLe32(bytes, 4);
    record.flags = readLe32(bytes, 8);
    std::size_t at = 12;
    if (!readText(bytes, at, record.proxyServer) || !readText(bytes, at, record.proxyBypass) ||
        !readText(bytes, at, record.autoConfigUrl)) {
        return std::nullopt;
    }
    // Whatever follows the third text is kept byte for byte, so that formatConnectionRecord()
    // gives it back unchanged; it may be empty.
    record.detection.assign(bytes.substr(at));
    return record;
}

std::string formatConnectionRecord(const ConnectionRecord& record) {
    std::string out;
    putLe32(out, record.version);
    putLe32(out, record.counter);
    putLe32(out, record.flags);
    putText(out, record.proxyServer);
    putText(out, record.proxyBypass);
    putText(out, record.autoConfigUrl);
    out.append(record.detection);
    return out;
}

std::optional<ConnectionRecord> connectionOptions(std::string_view connection) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kConnectionsKey);
    reg::Value value;
    if (!key || key.readValue(recordName(connection), value) != reg::Status::Success) {
        return std::nullopt;
    }
    return parseConnectionRecord(value.data);
}

reg::Status setConnectionOptions(std::string_view connection, const ConnectionOptions& options) {
    const std::string name = recordName(connection);
    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kConnectionsKey);
    if (!key) {
        return key.status();
    }
    // The LAN's settings are also kept where the older programs read them.
    reg::Key settings;
    // This key is opened before the record is written, so a refusal here leaves the record as it
    // was. For other connections `settings` stays empty, which the test after the write relies on.
    if (connection.empty()) {
        settings = reg::root(reg::Root::CurrentUser).create(kInternetSettingsKey);
        if (!settings) {
            return settings.status();
        }
    }
    ConnectionRecord record;
    reg::Value old;
    const reg::Status read = key.readValue(name, old);
    if (read == reg::Status::Success) {
        std::optional<ConnectionRecord> parsed = parseConnectionRecord(old.data);
        if (!parsed) {
            // A record that cannot be parsed is left alone, since writing a fresh one would lose
            // its contents.
            return reg::Status::InvalidParameter;
        }
        record = std::move(*parsed);
    } else if (read != reg::Status::FileNotFound) {
        // Only a missing value lets the change start from a default record; any other read failure
        // ends it.
        return read;
    }
    record.counter += 1;
    if (options.flags) {
        record.flags = *options.flags;
    }
    if (options.proxyServer) {
        record.proxyServer = *options.proxyServer;
    }
    if (options.proxyBypass) {
        record.proxyBypass = *options.proxyBypass;
    }
    if (options.autoConfigUrl) {
        record.autoConfigUrl = *options.autoConfigUrl;
    }
    if (reg::Status s = key.setValue(name, reg::ValueType::Binary, formatConnectionRecord(record));
        s != reg::Status::Success) {
        return s;
    }
    if (!settings) {
        return reg::Status::Success;
    }
    // Taken from the merged flags, so the value is right even when the options carry no flags.
    if (reg::Status s = settings.setDword("ProxyEnable", (record.flags & proxytype::kProxy) ? 1 : 0);
        s != reg::Status::Success) {
        return s;
    }
    if (options.proxyServer) {
        if (reg::Status s = settings.setString("ProxyServer", record.proxyServer);
            s != reg::Status::Success) {
            return s;
        }
    }
    if (options.proxyBypass) {
        if (reg::Status s = settings.setString("ProxyOverride", record.proxyBypass);
            s != reg::Status::Success) {
            return s;
        }
    }
    return reg::Status::Success;
}

}  // namespace platform::inet
