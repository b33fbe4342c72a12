// Reading and writing INFO2.
#include "platform/shell_info2.h"

#include <cstring>

namespace platform::shell {

namespace {

std::uint32_t u32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
           static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

constexpr std::uint32_t kAnsiRecord = 280;
constexpr std::uint32_t kWideRecord = 800;

}  // namespace

std::optional<Info2> parseInfo2(std::string_view bytes) {
    if (bytes.size() < kInfo2HeaderSize) {
        return std::nullopt;
    }
    Info2 info;
    info.version = u32(bytes.data());
    info.nextIndex = u32(bytes.data() + 8);
    info.recordSize = u32(bytes.data() + 12);
    info.totalSize = u32(bytes.data() + 16);
    if (info.recordSize != kAnsiRecord && info.recordSize != kWideRecord) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(kInfo2HeaderSize);
    if (rest.size() % info.recordSize != 0) {
        return std::nullopt;
    }
    for (; !rest.empty(); rest.remove_prefix(info.recordSize)) {
        const char* r = rest.data();
        const void* end = std::memchr(r, '\0', kInfo2PathSize);
        if (end == nullptr) {
            return std::nullopt;
        }
        Info2Record record;
        record.originalPath.assign(r, static_cast<const char*>(end));
        record.index = u32(r + 260);
        record.driveNumber = u32(r + 264);
        record.deletionTime = u32(r + 268) | std::uint64_t{u32(r + 272)} << 32;
        record.size = u32(r + 276);
        info.records.push_back(std::move(record));
    }
    return info;
}

std::string serializeInfo2(const Info2& info) {
    std::string out;
    const std::uint32_t recordSize = info.recordSize == kAnsiRecord ? kAnsiRecord : kWideRecord;
    put32(out, info.version);
    put32(out, 0);
    put32(out, info.nextIndex);
    put32(out, recordSize);
    put32(out, info.totalSize);
    for (const Info2Record& record : info.records) {
        std::string path = record.originalPath.substr(0, kInfo2PathSize - 1);
        out += path;
        out.append(kInfo2PathSize - path.size(), '\0');
        put32(out, record.index);
        put32(out, record.driveNumber);
        put32(out, static_cast<std::uint32_t>(record.deletionTime));
        put32(out, static_cast<std::uint32_t>(record.deletionTime >> 32));
        put32(out, record.size);
        if (recordSize == kWideRecord) {
            // The same path in UTF-16: the ANSI code page's bytes as their code points.
            for (unsigned char c : path) {
                out += static_cast<char>(c);
                out += '\0';
            }
            out.append(2 * (kInfo2PathSize - path.size()), '\0');
        }
    }
    return out;
}

}  // namespace platform::shell
