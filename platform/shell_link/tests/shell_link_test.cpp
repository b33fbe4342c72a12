#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/testing/temp_machine.h"

namespace shell = platform::shell;
namespace machine = platform::machine;
using platform::testing::TempMachine;

namespace {

// Builds shortcut bytes the way the desktop shell lays them out, block by block, so the
// reader is tested against the format rather than against our own writer.
struct Bytes {
    std::string b;
    Bytes& u8(unsigned v) {
        b += static_cast<char>(v);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::string_view s) {
        b += s;
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        b.append(n, '\0');
        return *this;
    }
    // UTF-16LE of an ASCII or Latin-1 text given as code units.
    Bytes& wide(std::u16string_view s, bool terminate) {
        for (char16_t c : s) {
            u16(c);
        }
        return terminate ? u16(0) : *this;
    }
    Bytes& block(const Bytes& inner) { return raw(inner.b); }
};

struct HeaderFields {
    std::uint32_t show = 1;
    std::uint32_t attributes = 0x20;
    std::uint32_t size = 1234;
    std::uint32_t icon = 2;
    unsigned hotKey = 0x0641;
};

Bytes header(std::uint32_t flags, const HeaderFields& f = {}) {
    Bytes h;
    h.u32(0x4C).raw(
        std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
    h.u32(flags).u32(f.attributes).zeros(24).u32(f.size).u32(f.icon).u32(f.show);
    h.u16(f.hotKey).zeros(10);
    return h;
}

Bytes item(const Bytes& payload) {
    Bytes i;
    i.u16(static_cast<unsigned>(payload.b.size() + 2)).block(payload);
    return i;
}

Bytes myComputer() {
    Bytes p;
    p.u8(0x1F).u8(0x50).raw(
        std::string("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16));
    return item(p);
}

Bytes driveItem(std::string_view root) {
    Bytes p;
    p.u8(0x2F).raw(root).zeros(22 - root.size());
    return item(p);
}

// A file (0x32) or folder (0x31) entry with its short name and an extension block of the
// given version holding the long name.
Bytes fileEntry(unsigned type, std::string_view shortName, std::u16string_view longName,
                unsigned version) {
    Bytes p;
    p.u8(type).u8(0).u32(0).u32(0x3A213C45).u16(0x20).raw(shortName).u8(0);
    if ((shortName.size() + 1) % 2 != 0) {
        p.u8(0);
    }
    const std::size_t extensionAt = p.b.size() + 2;  // from the item's start
    Bytes ext;
    const unsigned nameAt = version >= 9 ? 46 : version >= 8 ? 42 : version >= 7 ? 38 : 20;
    ext.u16(0).u16(version).u32(0xBEEF0004).u32(0x3A213C45).u32(0x3A213C45).u16(nameAt);
    if (version >= 7) {
        ext.u16(0).zeros(8).zeros(8);
    }
    ext.u16(0);  // size of the long name in the older field
    if (version >= 9) {
        ext.u32(0);
    }
    if (version >= 8) {
        ext.u32(0);
    }
    ext.wide(longName, true);
    ext.u16(static_cast<unsigned>(extensionAt));
    ext.b[0] = static_cast<char>(ext.b.size() & 0xFF);
    ext.b[1] = static_cast<char>(ext.b.size() >> 8);
    p.block(ext);
    return item(p);
}

Bytes idList(std::initializer_list<Bytes> items) {
    Bytes list;
    for (const Bytes& i : items) {
        list.block(i);
    }
    list.u16(0);
    Bytes out;
    out.u16(static_cast<unsigned>(list.b.size())).block(list);
    return out;
}

// Link information with a volume and an ANSI local base path (header 0x1C).
Bytes localLinkInfo(std::string_view basePath, std::string_view suffix) {
    Bytes volume;
    volume.u32(16 + 5).u32(3).u32(0x1A2B3C4D).u32(16).raw("DATA").u8(0);
    const std::uint32_t volumeAt = 0x1C;
    const std::uint32_t baseAt = volumeAt + static_cast<std::uint32_t>(volume.b.size());
    const std::uint32_t suffixAt = baseAt + static_cast<std::uint32_t>(basePath.size() + 1);
    const std::uint32_t size = suffixAt + static_cast<std::uint32_t>(suffix.size() + 1);
    Bytes info;
    info.u32(size).u32(0x1C).u32(1).u32(volumeAt).u32(baseAt).u32(0).u32(suffixAt);
    info.block(volume).raw(basePath).u8(0).raw(suffix).u8(0);
    return info;
}

Bytes networkLinkInfo(std::string_view share, std::string_view suffix) {
    Bytes net;
    net.u32(static_cast<std::uint32_t>(20 + share.size() + 1)).u32(2).u32(20).u32(0);
    net.u32(0x00020000).raw(share).u8(0);
    const std::uint32_t netAt = 0x1C;
    const std::uint32_t suffixAt = netAt + static_cast<std::uint32_t>(net.b.size());
    Bytes info;
    info.u32(suffixAt + static_cast<std::uint32_t>(suffix.size() + 1));
    info.u32(0x1C).u32(2).u32(0).u32(0).u32(netAt).u32(suffixAt);
    info.block(net).raw(suffix).u8(0);
    return info;
}

Bytes unicodeString(std::u16string_view s) {
    Bytes b;
    b.u16(static_cast<unsigned>(s.size())).wide(s, false);
    return b;
}

constexpr std::uint32_t kIdList = 0x1, kLinkInfo = 0x2, kRelative = 0x8,
                        kWorkDir = 0x10, kArgs = 0x20, kIcon = 0x40, kUnicode = 0x80;

// A shortcut as the shell of XP writes it to "C:\Program Files\Tool\tool.exe".
std::string shellWrittenShortcut() {
    HeaderFields fields;
    fields.show = 7;
    Bytes f = header(kIdList | kLinkInfo | kRelative | kWorkDir | kArgs | kIcon | kUnicode, fields);
    f.block(
        idList({myComputer(), driveItem("C:\\"), fileEntry(0x31, "PROGRA~1", u"Program Files", 3),
                fileEntry(0x31, "Tool", u"Tool", 3), fileEntry(0x32, "tool.exe", u"tool.exe", 3)}));
    f.block(localLinkInfo("C:\\Program Files\\Tool\\tool.exe", ""));
    f.block(unicodeString(u"..\\..\\..\\..\\..\\Program Files\\Tool\\tool.exe"));
    f.block(unicodeString(u"C:\\Program Files\\Tool"));
    f.block(unicodeString(u"/tray -q"));
    f.block(unicodeString(u"C:\\Program Files\\Tool\\tool.exe"));
    f.u32(0);
    return f.b;
}

}  // namespace

TEST(ShellLink, ReadsTheFieldsOfAShortcutTheShellWrote) {
    std::optional<shell::Shortcut> s = shell::decodeShortcut(shellWrittenShortcut());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->target, "C:\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(s->arguments, "/tray -q");
    EXPECT_EQ(s->workingFolder, "C:\\Program Files\\Tool");
    EXPECT_EQ(s->relativePath, "..\\..\\..\\..\\..\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(s->iconLocation, "C:\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(s->iconIndex, 2);
    EXPECT_EQ(s->showCommand, shell::show::kMinimizedNoActive);
    EXPECT_EQ(s->hotKey, 0x0641);
}

TEST(ShellLink, FindsTheTargetInEachPlaceTheFormatKeepsIt) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* target;
    };
    auto idOnly = [](unsigned version) {
        Bytes f = header(kIdList | kUnicode);
        f.block(idList({myComputer(), driveItem("D:\\"),
                        fileEntry(0x31, "LONGFO~1", u"Long Folder Name", version),
                        fileEntry(0x32, "APP~1.EXE", u"App \u00e9t\u00e9.exe", version)}));
        f.u32(0);
        return f.b;
    };
    Bytes network = header(kLinkInfo);
    network.block(networkLinkInfo("\\\\SERVER\\TOOLS", "bin\\run.exe")).u32(0);

    Bytes wideBase = header(kLinkInfo);
    {
        // Header 0x24: Unicode copies of the base path and suffix.
        Bytes volume;
        volume.u32(17).u32(3).u32(1).u32(16).u8(0);
        const std::uint32_t volumeAt = 0x24, baseAt = volumeAt + 17, suffixAt = baseAt + 10,
                            wideAt = suffixAt + 1, wideSuffixAt = wideAt + 2 * 9;
        Bytes info;
        info.u32(wideSuffixAt + 2).u32(0x24).u32(1).u32(volumeAt).u32(baseAt).u32(0);
        info.u32(suffixAt).u32(wideAt).u32(wideSuffixAt);
        info.block(volume).raw("C:\\??.exe").u8(0).u8(0).wide(u"C:\\\u65e5\u672c.exe", true);
        info.u16(0);
        wideBase.block(info).u32(0);
    }

    Bytes environment = header(kUnicode | 0x200);
    {
        Bytes block;
        block.u32(0x314).u32(0xA0000001);
        std::string ansi = "%windir%\\notepad.exe";
        block.raw(ansi).zeros(260 - ansi.size());
        std::u16string wide = u"%windir%\\notepad.exe";
        block.wide(wide, false).zeros(520 - 2 * wide.size());
        environment.block(block).u32(0);
    }

    Bytes ansiStrings = header(kLinkInfo | kArgs);
    ansiStrings.block(localLinkInfo("C:\\Caf\xE9\\x.exe", ""));
    ansiStrings.u16(5).raw("/\x80 on").u32(0);

    Bytes suffixed = header(kLinkInfo);
    suffixed.block(localLinkInfo("C:\\Tools\\", "run.exe")).u32(0);

    const Case cases[] = {
        {"item-ID list, XP extension blocks", idOnly(3),
         "D:\\Long Folder Name\\App \xC3\xA9t\xC3\xA9.exe"},
        {"item-ID list, Vista blocks", idOnly(7),
         "D:\\Long Folder Name\\App \xC3\xA9t\xC3\xA9.exe"},
        {"item-ID list, Windows 7 blocks", idOnly(8),
         "D:\\Long Folder Name\\App \xC3\xA9t\xC3\xA9.exe"},
        {"item-ID list, Windows 8 blocks", idOnly(9),
         "D:\\Long Folder Name\\App \xC3\xA9t\xC3\xA9.exe"},
        {"network share and suffix", network.b, "\\\\SERVER\\TOOLS\\bin\\run.exe"},
        {"Unicode base path", wideBase.b, "C:\\\xE6\x97\xA5\xE6\x9C\xAC.exe"},
        {"environment block only", environment.b, "%windir%\\notepad.exe"},
        {"ANSI base path", ansiStrings.b, "C:\\Caf\xC3\xA9\\x.exe"},
        {"base path and suffix", suffixed.b, "C:\\Tools\\run.exe"},
    };
    for (const Case& c : cases) {
        std::string problem;
        std::optional<shell::Shortcut> s = shell::decodeShortcut(c.bytes, &problem);
        ASSERT_TRUE(s) << c.what << ": " << problem;
        EXPECT_EQ(s->target, c.target) << c.what;
    }
    EXPECT_EQ(shell::decodeShortcut(ansiStrings.b)->arguments, "/\xE2\x82\xAC on");
}

TEST(ShellLink, RefusesDamagedBytesWithoutReadingPastThem) {
    const std::string good = shellWrittenShortcut();
    // Every cut of a good file is refused or read within its bytes (ASan watches).
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string cut = good.substr(0, n);
        (void)shell::decodeShortcut(cut);
    }
    // Every byte of the file set to extreme values.
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (char v : {'\x00', '\x7F', '\xFF'}) {
            std::string bent = good;
            bent[at] = v;
            (void)shell::decodeShortcut(bent);
        }
    }
    std::string problem;
    EXPECT_FALSE(
        shell::decodeShortcut("not a shortcut at all, just some text........"
                              "................................................",
                              &problem));
    EXPECT_EQ(problem, "not a shell link");
    EXPECT_FALSE(shell::decodeShortcut(good.substr(0, 100), &problem));
    EXPECT_FALSE(problem.empty());
}

TEST(ShellLink, WhatIsWrittenReadsBackTheSame) {
    shell::Shortcut full;
    full.target = "C:\\Program Files\\Caf\xC3\xA9 \xE6\x97\xA5\\app.exe";
    full.arguments = "-a \"b c\"";
    full.workingFolder = "C:\\Temp";
    full.description = "A tool";
    full.relativePath = "..\\app.exe";
    full.iconLocation = "C:\\icons.dll";
    full.iconIndex = -3;
    full.showCommand = shell::show::kMaximized;
    full.hotKey = 0x0341;
    shell::Shortcut bare;
    bare.target = "notepad.exe";
    for (const shell::Shortcut& s : {full, bare, shell::Shortcut{}}) {
        std::optional<std::string> bytes = shell::encodeShortcut(s, {});
        ASSERT_TRUE(bytes);
        EXPECT_EQ(shell::decodeShortcut(*bytes), s) << s.target;
    }
    shell::Shortcut tooLong;
    tooLong.arguments.assign(70000, 'x');
    std::string problem;
    EXPECT_FALSE(shell::encodeShortcut(tooLong, {}, &problem));
    EXPECT_EQ(problem, "the arguments is too long for a shortcut");
}

TEST(ShellLink, WritesThePlainTargetAsTheShellLaysItOut) {
    shell::Shortcut s;
    s.target = "C:\\a.exe";
    shell::LinkVolume volume{machine::DriveType::Fixed, 0x11223344, "SYS"};
    std::optional<std::string> bytes = shell::encodeShortcut(s, volume);
    ASSERT_TRUE(bytes);
    // No attributes, size, icon or hot key are recorded.
    Bytes expected = header(kLinkInfo | kUnicode, HeaderFields{1, 0, 0, 0, 0});
    Bytes info;
    info.u32(0x1C + 20 + 9 + 1).u32(0x1C).u32(1).u32(0x1C).u32(0x1C + 20).u32(0).u32(0x1C + 29);
    info.u32(20).u32(3).u32(0x11223344).u32(16).raw("SYS").u8(0);
    info.raw("C:\\a.exe").u8(0).u8(0);
    expected.block(info).u32(0);
    EXPECT_EQ(*bytes, expected.b);
}

TEST(ShellLink, FilesOnTheMachine) {
    TempMachine m;
    const std::string link = "C:\\Links\\Tool.lnk";
    std::filesystem::create_directories(m.host("C:\\Links"));
    m.writeFile(link, shellWrittenShortcut());
    shell::Shortcut read;
    ASSERT_TRUE(shell::readShortcut(link, read));
    EXPECT_EQ(read.target, "C:\\Program Files\\Tool\\tool.exe");

    shell::Shortcut written;
    written.target = "C:\\Tools\\new.exe";
    ASSERT_TRUE(shell::writeShortcut("c:\\links\\New.lnk", written));
    ASSERT_TRUE(shell::readShortcut("C:\\LINKS\\new.lnk", read));
    EXPECT_EQ(read, written);

    struct Refusal {
        const char* path;
        platform::fs::Error error;
    };
    machine::setHostAttributes(m.host(link), machine::attributes::kReadOnly);
    const Refusal refusals[] = {
        {"C:\\Links\\Tool.lnk", platform::fs::Error::AccessDenied},  // read-only
        {"C:\\Links", platform::fs::Error::AccessDenied},            // a folder
        {"C:\\Missing\\x.lnk", platform::fs::Error::PathNotFound},
        {"C:\\Links\\a?b.lnk", platform::fs::Error::InvalidName},
        {"Q:\\x.lnk", platform::fs::Error::PathNotFound},
    };
    for (const Refusal& r : refusals) {
        shell::ShortcutResult result = shell::writeShortcut(r.path, written);
        EXPECT_EQ(result.error, r.error) << r.path;
        EXPECT_NE(result.message.find(r.path), std::string::npos) << result.message;
    }
    EXPECT_EQ(m.readFile(link), shellWrittenShortcut());

    // A failed replacement leaves the old file whole.
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    shell::ShortcutResult full = shell::writeShortcut("C:\\Links\\New.lnk", shell::Shortcut{});
    platform::setReplaceFault(nullptr);
    EXPECT_EQ(full.error, platform::fs::Error::DiskFull);
    ASSERT_TRUE(shell::readShortcut("C:\\Links\\New.lnk", read));
    EXPECT_EQ(read, written);

    m.writeFile("C:\\Links\\notes.lnk", "plain text, not a link");
    shell::ShortcutResult damaged = shell::readShortcut("C:\\Links\\notes.lnk", read);
    EXPECT_TRUE(damaged.damaged);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(shell::readShortcut("C:\\Links\\none.lnk", read).error,
              platform::fs::Error::FileNotFound);
}

TEST(ShellLink, ABlockItCannotReadLeavesTheTargetToTheNextPlace) {
    // Link information whose base path offset points past the block, followed by a good
    // item-ID list: the list names the target.
    Bytes f = header(kIdList | kLinkInfo);
    f.block(idList({myComputer(), driveItem("C:\\"), fileEntry(0x32, "A.EXE", u"a.exe", 3)}));
    Bytes info;
    info.u32(0x1C).u32(0x1C).u32(1).u32(0).u32(0x400).u32(0).u32(0);
    f.block(info).u32(0);
    std::optional<shell::Shortcut> s = shell::decodeShortcut(f.b);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->target, "C:\\a.exe");
}
