// The tables start-up builds for the engine: fixed drives, protected folders, the user's
// security identifier, and whether the shell library has the recycle-bin functions.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/shell_recycle.h"
#include "platform/text.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;

namespace {

// The Windows limit on sub-authorities in one identifier. Both the parser and the formatter keep
// to it, and it bounds the buffer ReadUserSid needs.
constexpr std::size_t kMaxSubAuthorities = 15;

// Succeeds only if the whole text is one number that fits T: "21" passes, while "", "21x", " 21"
// and an overflowing value fail. On false, value must not be used.
template <class T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
    if (text.empty()) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Splits the text after "S-" at each dash, then reads revision, authority and sub-authorities in
// turn. For "S-1-5-21-7" the parts are 1, 5, 21 and 7: the 5 lands in Authority[5] and
// SubAuthorities becomes {21, 7}. A bad part anywhere gives nullopt, never a partial identifier.
std::optional<SecurityId> ParseSecurityId(std::string_view text) {
    if (text.size() < 2 || (text[0] != 'S' && text[0] != 's') || text[1] != '-') {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    // Empty parts are kept, so "S-1--5" or a trailing dash yields an empty piece that ParseNumber
    // rejects later.
    for (std::size_t at = 2;;) {
        std::size_t dash = text.find('-', at);
        parts.push_back(text.substr(at, dash == std::string_view::npos ? dash : dash - at));
        if (dash == std::string_view::npos) {
            break;
        }
        at = dash + 1;
    }
    // The first test must come first: sizes are unsigned, and with one part the subtraction would
    // wrap to a huge number.
    if (parts.size() < 2 || parts.size() - 2 > kMaxSubAuthorities) {
        return std::nullopt;
    }
    SecurityId sid;
    unsigned revision = 0;
    if (!ParseNumber(parts[0], revision) || revision != 1) {
        return std::nullopt;
    }
    std::uint64_t authority = 0;
    std::string_view authorityText = parts[1];
    // Authorities may be written in hexadecimal. A bare "0x" is too short for this branch and
    // fails as a decimal number, because the x is left over.
    if (authorityText.size() > 2 && authorityText[0] == '0' &&
        (authorityText[1] == 'x' || authorityText[1] == 'X')) {
        if (!ParseNumber(authorityText.substr(2), authority, 16)) {
            return std::nullopt;
        }
    } else if (!ParseNumber(authorityText, authority)) {
        return std::nullopt;
    }
    // The authority field holds six bytes, so anything above 48 bits can't be stored.
    if (authority >> 48 != 0) {
        return std::nullopt;
    }
    // Stored with the highest byte first: the loop fills from index 5 down, so 5 becomes 0, 0, 0,
    // 0, 0, 5.
    for (int i = 5; i >= 0; --i) {
        sid.Authority[i] = static_cast<std::uint8_t>(authority & 0xFF);
        authority >>= 8;
    }
    for (std::size_t i = 2; i < parts.size(); ++i) {
        std::uint32_t sub = 0;
        if (!ParseNumber(parts[i], sub)) {
            return std::nullopt;
        }
        sid.SubAuthorities.push_back(sub);
    }
    return sid;
}

// The length is the buffer size on entry. If that is too small or buffer is null, the size needed
// is written back and the result is false; on success it is left unchanged. Two sub-authorities
// need 28 + 24 = 52 bytes.
bool SidToString(const SecurityId& sid, char* buffer, std::uint32_t* length) {
    if (sid.Revision != 1 || sid.SubAuthorities.size() > kMaxSubAuthorities || length == nullptr) {
        return false;
    }
    // An upper bound, not the exact length: a sub-authority takes at most 11 characters with its
    // dash. Because the text always fits, the snprintf results below can be added up as offsets.
    const auto needed = static_cast<std::uint32_t>(28 + 12 * sid.SubAuthorities.size());
    if (*length < needed || buffer == nullptr) {
        *length = needed;
        return false;
    }
    const std::uint8_t* a = sid.Authority;
    int at = std::snprintf(buffer, *length, "S-1-");
    // With the top two bytes zero the authority fits 32 bits and is printed in decimal; otherwise
    // all six bytes go out as hexadecimal, a form ParseSecurityId reads back.
    if (a[0] != 0 || a[1] != 0) {
        at += std::snprintf(buffer + at, *length - at, "0x%02hx%02hx%02hx%02hx%02hx%02hx",
                            static_cast<unsigned short>(a[0]), static_cast<unsigned short>(a[1]),
                            static_cast<unsigned short>(a[2]), static_cast<unsigned short>(a[3]),
                            static_cast<unsigned short>(a[4]), static_cast<unsigned short>(a[5]));
    } else {
        const unsigned long low =
            static_cast<unsigned long>(a[5]) | static_cast<unsigned long>(a[4]) << 8 |
            static_cast<unsigned long>(a[3]) << 16 | static_cast<unsigned long>(a[2]) << 24;
        at += std::snprintf(buffer + at, *length - at, "%lu", low);
    }
    for (std::uint32_t sub : sid.SubAuthorities) {
        at += std::snprintf(buffer + at, *length - at, "-%lu", static_cast<unsigned long>(sub));
    }
    return true;
}

// Bit 0 of the mask is A:, bit 25 is Z:, and the same index is used for m_FixedDrives and
// m_DriveIsNtfs. m_DriveList instead is packed, with one record for each fixed drive, so its
// positions don't match the letters. InitInstance uses the result to decide whether the user's
// identifier is needed.
bool CShredderApp::BuildFixedDriveTable() {
    bool anyNtfs = false;
    const std::uint32_t mask = fs::logicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) == 0) {
            continue;
        }
        const char letter = static_cast<char>('A' + i);
        const std::string root = std::string(1, letter) + ":\\";
        // Cleared before the type test, so a drive that is present but not fixed also reads as not
        // NTFS.
        m_DriveIsNtfs[i] = false;
        if (fs::driveType(root) != machine::DriveType::Fixed) {
            continue;
        }
        m_FixedDrives[i] = root;
        fs::VolumeInfo volume;
        fs::volumeInformation(root, volume);
        const std::string label = volume.label.substr(0, 259);
        const std::string fileSystem = volume.fileSystem.substr(0, 63);
        FixedDriveRecord record;
        // An unlabelled C: shows as "Local Disk (C:)", one labelled Data as "Data (C:)".
        record.DisplayName = label.empty() ? "Local Disk (" + std::string(1, letter) + ":)"
                                           : label + " (" + std::string(1, letter) + ":)";
        record.FileSystem = fileSystem;
        fs::FreeSpace space;
        // If the query fails the drive is still listed, with the sizes the record was created
        // with. The divisor is 2^30, so 53687091200 bytes become 50.
        if (fs::freeSpace(root, space) == fs::Error::None) {
            record.TotalGB = static_cast<float>(static_cast<double>(space.total) / (1 << 30));
            record.AvailableGB =
                static_cast<float>(static_cast<double>(space.availableToUser) / (1 << 30));
        }
        m_DriveList.push_back(record);
        if (platform::text::equalNoCase(fileSystem, "NTFS")) {
            m_DriveIsNtfs[i] = true;
            anyNtfs = true;
        }
    }
    return anyNtfs;
}

void CShredderApp::BuildProtectedFolderList() {
    const machine::Machine& m = machine::current();
    const std::string system = m.knownFolder(machine::KnownFolder::System);
    m_ProtectedFolders = {
        m.knownFolder(machine::KnownFolder::Windows),
        system,
        m.knownFolder(machine::KnownFolder::Fonts),
        m.knownFolder(machine::KnownFolder::StartMenu),
        m.knownFolder(machine::KnownFolder::Programs),
        m.knownFolder(machine::KnownFolder::Desktop),
        system + "\\IOSUBSYS",
        system + "\\VMM32",
    };
}

bool CShredderApp::HasRecycleBinApi() {
    // The shell library's own version: above 4.70, with both recycle-bin calls.
    const platform::shell::ShellVersion version = platform::shell::version();
    // 4.71 and 5.0 pass, 4.70 does not. The functions themselves are looked for only when the
    // version passes.
    const bool recent = version.major > 4 || (version.major == 4 && version.minor > 70);
    return recent && platform::shell::hasRecycleBinCalls();
}

// Returns 0 on success, 2 when the text can't be parsed and 3 when it can't be formatted;
// InitInstance puts the number in its error message. Going through SecurityId checks the text and
// gives it one spelling, so a leading "s" comes out as "S".
int CShredderApp::ReadUserSid() {
    std::optional<SecurityId> sid = ParseSecurityId(machine::current().userSid());
    if (!sid) {
        return 2;
    }
    // Large enough for the longest identifier: 28 + 12 * 15 = 208 bytes.
    char text[260];
    std::uint32_t length = sizeof text;
    if (!SidToString(*sid, text, &length)) {
        return 3;
    }
    m_strUserSid = text;
    return 0;
}

}  // namespace wipewell
