// The machine root, machine.ini, the drive table, users and known folders.
#include "platform/machine.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/detail/ini_text.h"
#include "platform/detail/machine_internal.h"
#include "platform/text.h"

namespace platform::machine {

namespace versions {
OsVersion windows95() {
    return {1, 4, 0, 950, ""};
}
OsVersion windows95Osr2() {
    return {1, 4, 0, 1111, ""};
}
OsVersion windows98() {
    return {1, 4, 10, 1998, ""};
}
OsVersion windowsMe() {
    return {1, 4, 90, 3000, " "};
}
OsVersion windowsNt4() {
    return {2, 4, 0, 1381, "Service Pack 6"};
}
OsVersion windows2000() {
    return {2, 5, 0, 2195, "Service Pack 4"};
}
OsVersion windowsXp() {
    return {2, 5, 1, 2600, "Service Pack 2"};
}
}  // namespace versions

namespace {

constexpr const char* kDefaultComputer = "QUORVANE";
constexpr const char* kDefaultUser = "Owner";

std::uint32_t fnv1a(std::string_view text, std::uint32_t seed = 2166136261u) {
    std::uint32_t h = seed;
    for (unsigned char c : text) {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

struct DriveTypeName {
    const char* name;
    DriveType type;
};
constexpr DriveTypeName kDriveTypes[] = {
    {"fixed", DriveType::Fixed}, {"removable", DriveType::Removable}, {"remote", DriveType::Remote},
    {"cdrom", DriveType::CdRom}, {"ramdisk", DriveType::RamDisk},
};

const char* driveTypeName(DriveType type) {
    for (const auto& entry : kDriveTypes) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return "fixed";
}

// The known-folder layouts of the release families.
enum class Family { Win9x, Nt4, Nt5, Nt6 };

Family familyOf(const OsVersion& os) {
    if (!os.isNtFamily()) {
        return Family::Win9x;
    }
    if (os.major < 5) {
        return Family::Nt4;
    }
    return os.major == 5 ? Family::Nt5 : Family::Nt6;
}

class MachineImpl : public Machine {
  public:
    std::filesystem::path rootFolder;
    OsVersion os = versions::windowsXp();
    std::string computer = kDefaultComputer;
    std::string user = kDefaultUser;
    std::string sid;
    std::vector<Drive> driveList;

    const std::filesystem::path& root() const override { return rootFolder; }
    const OsVersion& osVersion() const override { return os; }
    const std::string& computerName() const override { return computer; }
    const std::string& userName() const override { return user; }
    const std::string& userSid() const override { return sid; }
    const std::vector<Drive>& drives() const override { return driveList; }

    const Drive* drive(char letter) const override {
        char up = text::upper(letter);
        for (const Drive& d : driveList) {
            if (d.letter == up) {
                return &d;
            }
        }
        return nullptr;
    }

    std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const override {
        std::optional<WindowsPath> path = parsePathOn(this, windowsPath);
        if (!path) {
            return std::nullopt;
        }
        return toHost(*path);
    }

    std::optional<std::filesystem::path> toHost(const WindowsPath& path) const override {
        const Drive* d = path.isDevice() ? nullptr : drive(path.drive);
        if (d == nullptr) {
            return std::nullopt;
        }
        return mapToHost(*d, path);
    }

    std::optional<std::string> toWindows(const std::filesystem::path& host) const override {
        return mapToWindows(driveList, host);
    }

    std::string knownFolder(KnownFolder folder) const override;
    std::string recycleFolder(char letter) const override;
};

std::string MachineImpl::knownFolder(KnownFolder folder) const {
    const Family family = familyOf(os);
    const std::string windows = (family == Family::Nt4 || (family == Family::Nt5 && os.minor == 0))
                                    ? "C:\\WINNT"
                                    : "C:\\WINDOWS";
    std::string profile;
    std::string allUsers;
    switch (family) {
        case Family::Win9x:
            profile = windows;
            allUsers = windows + "\\All Users";
            break;
        case Family::Nt4:
            profile = windows + "\\Profiles\\" + user;
            allUsers = windows + "\\Profiles\\All Users";
            break;
        case Family::Nt5:
            profile = "C:\\Documents and Settings\\" + user;
            allUsers = "C:\\Documents and Settings\\All Users";
            break;
        case Family::Nt6:
            profile = "C:\\Users\\" + user;
            allUsers = "C:\\ProgramData\\Microsoft\\Windows";
            break;
    }
    const bool nt6 = family == Family::Nt6;
    const std::string roaming =
        nt6 ? profile + "\\AppData\\Roaming" : profile + "\\Application Data";
    const std::string shellFolders = nt6 ? roaming + "\\Microsoft\\Windows" : profile;
    const std::string local = nt6 ? profile + "\\AppData\\Local\\Microsoft\\Windows"
                              : family == Family::Nt5 ? profile + "\\Local Settings"
                                                      : profile;
    switch (folder) {
        case KnownFolder::Windows:
            return windows;
        case KnownFolder::System:
            return windows + (family == Family::Win9x ? "\\SYSTEM" : "\\system32");
        case KnownFolder::ProgramFiles:
            return "C:\\Program Files";
        case KnownFolder::Fonts:
            return windows + "\\Fonts";
        case KnownFolder::StartMenu:
            return shellFolders + "\\Start Menu";
        case KnownFolder::Programs:
            return shellFolders + "\\Start Menu\\Programs";
        case KnownFolder::Startup:
            return shellFolders + (family == Family::Win9x ? "\\Start Menu\\Programs\\StartUp"
                                                           : "\\Start Menu\\Programs\\Startup");
        case KnownFolder::CommonStartup:
            return allUsers + (family == Family::Win9x ? "\\Start Menu\\Programs\\StartUp"
                                                       : "\\Start Menu\\Programs\\Startup");
        case KnownFolder::Desktop:
            return profile + "\\Desktop";
        case KnownFolder::AppData:
            return roaming;
        case KnownFolder::Recent:
            return shellFolders + "\\Recent";
        case KnownFolder::Cookies:
            return shellFolders + "\\Cookies";
        case KnownFolder::History:
            return local + "\\History";
        case KnownFolder::InternetCache:
            return local + "\\Temporary Internet Files";
        case KnownFolder::Temp:
            switch (family) {
                case Family::Win9x:
                    return windows + "\\TEMP";
                case Family::Nt4:
                    return "C:\\TEMP";
                case Family::Nt5:
                    return profile + "\\Local Settings\\Temp";
                case Family::Nt6:
                    return profile + "\\AppData\\Local\\Temp";
            }
            break;
        case KnownFolder::Profile:
            return profile;
    }
    return windows;
}

std::string MachineImpl::recycleFolder(char letter) const {
    const Drive* d = drive(letter);
    std::string root = d != nullptr ? d->rootPath() : std::string(1, text::upper(letter)) + ":\\";
    if (d != nullptr && text::equalNoCase(d->fileSystem, "NTFS")) {
        if (familyOf(os) == Family::Nt6) {
            return root + "$Recycle.Bin\\" + sid + "\\";
        }
        return root + "RECYCLER\\" + sid + "\\";
    }
    return root + "RECYCLED\\";
}

// Reads machine.ini strictly: every line must be a section, a key = value, a comment or
// blank, and every value must make sense. Unknown sections are left to other modules.
class IniLoader {
  public:
    IniLoader(const std::filesystem::path& file, MachineImpl& machine) : file_(file), m_(machine) {}

    void load(std::string_view bytes) {
        ini::Document document = ini::parse(bytes);
        std::string section;
        Drive* currentDrive = nullptr;
        std::map<char, bool> seen;
        for (std::size_t i = 0; i < document.lines.size(); ++i) {
            line_ = i + 1;
            const ini::Line& line = document.lines[i];
            switch (line.kind) {
                case ini::Line::Kind::Blank:
                case ini::Line::Kind::Comment:
                    continue;
                case ini::Line::Kind::Section:
                    section = text::toLower(line.name);
                    currentDrive = nullptr;
                    if (section.rfind("drive ", 0) == 0) {
                        currentDrive = startDrive(line.name.substr(6), seen);
                    }
                    continue;
                case ini::Line::Kind::Other:
                case ini::Line::Kind::Entry:
                    break;
            }
            if (!line.hasEquals) {
                fail("expected \"key = value\", found \"" + line.raw + "\"");
            }
            if (section.empty()) {
                fail("\"" + line.name + "\" stands before any section");
            }
            if (section == "system") {
                systemKey(line.name, line.value);
            } else if (currentDrive != nullptr) {
                driveKey(*currentDrive, line.name, line.value);
            }
        }
        for (Drive& d : m_.driveList) {
            finishDrive(d);
        }
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw MachineError(file_.string() + ": line " + std::to_string(line_) + ": " + what);
    }

    template <typename T>
    T number(std::string_view key, std::string_view value) const {
        T n{};
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
            fail(std::string(key) + " must be a number, not \"" + std::string(value) + "\"");
        }
        return n;
    }

    std::string name(std::string_view key, std::string_view value) const {
        if (!isValidName(value)) {
            fail(std::string(key) + " \"" + std::string(value) + "\" is not a valid name");
        }
        return std::string(value);
    }

    void systemKey(const std::string& key, const std::string& value) {
        const std::string k = text::toLower(key);
        if (k == "platformid") {
            m_.os.platformId = number<std::uint32_t>(key, value);
            if (m_.os.platformId != 1 && m_.os.platformId != 2) {
                fail("PlatformId must be 1 (Windows 95, 98, Me) or 2 (Windows NT)");
            }
        } else if (k == "majorversion") {
            m_.os.major = number<std::uint32_t>(key, value);
        } else if (k == "minorversion") {
            m_.os.minor = number<std::uint32_t>(key, value);
        } else if (k == "buildnumber") {
            m_.os.build = number<std::uint32_t>(key, value);
        } else if (k == "servicepack") {
            if (value.size() > 127) {
                fail("ServicePack is longer than 127 characters");
            }
            m_.os.servicePack = value;
        } else if (k == "computername") {
            m_.computer = name(key, value);
        } else if (k == "username") {
            m_.user = name(key, value);
        } else if (k == "usersid") {
            if (value.rfind("S-1-", 0) != 0 || !isValidName(value)) {
                fail("UserSid \"" + value + "\" is not a security identifier");
            }
            m_.sid = value;
        } else {
            fail("unknown key \"" + key + "\" in [System]");
        }
    }

    Drive* startDrive(const std::string& letterText, std::map<char, bool>& seen) {
        std::string_view text = platform::text::trim(letterText);
        if (!text.empty() && text.back() == ':') {
            text.remove_suffix(1);
        }
        if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
            fail("\"" + letterText + "\" is not a drive letter");
        }
        char letter = platform::text::upper(text[0]);
        if (seen[letter]) {
            fail("drive " + std::string(1, letter) + ": is listed twice");
        }
        seen[letter] = true;
        Drive d;
        d.letter = letter;
        d.fileSystem.clear();
        m_.driveList.push_back(d);
        return &m_.driveList.back();
    }

    std::filesystem::path hostPath(const std::string& value) const {
        std::filesystem::path p(value);
        return p.is_absolute() ? p : m_.rootFolder / p;
    }

    void driveKey(Drive& d, const std::string& key, const std::string& value) {
        const std::string k = text::toLower(key);
        if (k == "folder" || k == "image") {
            if (value.empty()) {
                fail(key + " is empty");
            }
            if (!d.folder.empty() || !d.image.empty()) {
                fail("drive " + std::string(1, d.letter) + ": has more than one Folder or Image");
            }
            (k == "folder" ? d.folder : d.image) = hostPath(value);
        } else if (k == "type") {
            auto found =
                std::find_if(std::begin(kDriveTypes), std::end(kDriveTypes),
                             [&](const auto& t) { return text::equalNoCase(t.name, value); });
            if (found == std::end(kDriveTypes)) {
                fail("unknown drive type \"" + value +
                     "\" (fixed, removable, remote, cdrom or ramdisk)");
            }
            d.type = found->type;
        } else if (k == "label") {
            d.label = value;
        } else if (k == "filesystem") {
            d.fileSystem = value;
        } else if (k == "serial") {
            d.serial = serial(value);
        } else if (k == "sectorsize") {
            d.sectorSize = number<std::uint32_t>(key, value);
            if (d.sectorSize < 512 || d.sectorSize > 4096 ||
                (d.sectorSize & (d.sectorSize - 1)) != 0) {
                fail("SectorSize must be 512, 1024, 2048 or 4096");
            }
        } else if (k == "capacity") {
            d.capacity = number<std::uint64_t>(key, value);
        } else if (k == "quota") {
            d.quota = number<std::uint64_t>(key, value);
        } else {
            fail("unknown key \"" + key + "\" in [Drive " + std::string(1, d.letter) + "]");
        }
    }

    // "1A2B-3C4D" or eight hex digits.
    std::uint32_t serial(const std::string& value) const {
        std::string digits;
        for (char c : value) {
            if (c != '-') {
                digits += c;
            }
        }
        std::uint32_t n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, 16);
        if (digits.empty() || digits.size() > 8 || ec != std::errc() ||
            end != digits.data() + digits.size()) {
            fail("Serial \"" + value + "\" is not a volume serial number like 1A2B-3C4D");
        }
        return n;
    }

    void finishDrive(Drive& d) {
        if (d.folder.empty() && d.image.empty()) {
            line_ = 0;
            throw MachineError(file_.string() + ": drive " + std::string(1, d.letter) +
                               ": has neither Folder nor Image");
        }
    }

    std::filesystem::path file_;
    MachineImpl& m_;
    std::size_t line_ = 0;
};

void fillDefaults(MachineImpl& m) {
    if (m.driveList.empty()) {
        Drive c;
        c.letter = 'C';
        c.type = DriveType::Fixed;
        c.folder = m.rootFolder / "drive_c";
        // The host's own disk is reachable as a network drive: file work goes there, while
        // drive-wide work (free space, recycle bins, whole drives) keeps to fixed drives.
        Drive z;
        z.letter = 'Z';
        z.type = DriveType::Remote;
        z.folder = "/";
        m.driveList = {c, z};
    }
    std::sort(m.driveList.begin(), m.driveList.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    for (Drive& d : m.driveList) {
        if (d.fileSystem.empty()) {
            if (d.isImage()) {
                d.fileSystem = fileSystemOfImage(d.image);
            } else {
                d.fileSystem = m.os.isNtFamily() ? "NTFS" : "FAT32";
            }
        }
        if (d.serial == 0) {
            d.serial = fnv1a(std::string(1, d.letter) + m.rootFolder.string());
        }
    }
    if (m.sid.empty()) {
        std::uint32_t a = fnv1a(m.computer);
        std::uint32_t b = fnv1a(m.computer, a);
        std::uint32_t c = fnv1a(m.computer, b);
        m.sid = "S-1-5-21-" + std::to_string(a) + "-" + std::to_string(b) + "-" +
                 std::to_string(c) + "-1003";
    }
}

std::mutex g_mutex;
std::unique_ptr<Machine> g_current;
// Machines replaced by reset() stay alive, so a reference a thread still holds stays valid.
std::vector<std::unique_ptr<Machine>> g_retired;
std::map<int, std::function<void()>> g_hooks;
int g_nextHook = 1;

}  // namespace

std::filesystem::path lockFile(const Machine& machine, std::string_view name) {
    std::filesystem::path folder = machine.root() / "locks";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder / name;
}

std::filesystem::path defaultRoot() {
    if (const char* root = std::getenv("QUORVANE_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::filesystem::path(data) / "quorvane";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return std::filesystem::path(home) / ".local" / "share" / "quorvane";
}

std::unique_ptr<Machine> load(const std::filesystem::path& root) {
    auto m = std::make_unique<MachineImpl>();
    std::error_code ec;
    m->rootFolder = std::filesystem::absolute(root, ec).lexically_normal();
    if (ec) {
        m->rootFolder = root;
    }
    if (m->rootFolder.has_filename() == false && m->rootFolder != m->rootFolder.root_path()) {
        m->rootFolder = m->rootFolder.parent_path();
    }
    const std::filesystem::path file = m->rootFolder / "machine.ini";
    std::string bytes;
    if (platform::readFile(file, bytes, ec)) {
        IniLoader(file, *m).load(bytes);
    } else if (ec != std::errc::no_such_file_or_directory) {
        throw MachineError(file.string() + ": cannot be read: " + ec.message());
    }
    fillDefaults(*m);
    return m;
}

const Machine& current() {
    std::lock_guard lock(g_mutex);
    if (!g_current) {
        g_current = load(defaultRoot());
    }
    return *g_current;
}

void reset() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(g_mutex);
        if (g_current) {
            g_retired.push_back(std::move(g_current));
        }
        for (const auto& [id, hook] : g_hooks) {
            hooks.push_back(hook);
        }
    }
    for (const auto& hook : hooks) {
        hook();
    }
}

int addResetHook(std::function<void()> hook) {
    std::lock_guard lock(g_mutex);
    int id = g_nextHook++;
    g_hooks[id] = std::move(hook);
    return id;
}

void removeResetHook(int id) {
    std::lock_guard lock(g_mutex);
    g_hooks.erase(id);
}

std::error_code writeMachineIni(const std::filesystem::path& root, const OsVersion& os,
                                std::string_view computerName, std::string_view userName) {
    std::string text;
    text += "; The machine the Quorvane programs see (format: platform/README.md).\n";
    text += "[System]\n";
    text += "PlatformId = " + std::to_string(os.platformId) + "\n";
    text += "MajorVersion = " + std::to_string(os.major) + "\n";
    text += "MinorVersion = " + std::to_string(os.minor) + "\n";
    text += "BuildNumber = " + std::to_string(os.build) + "\n";
    text += "ServicePack = " + os.servicePack + "\n";
    text += "ComputerName = " + std::string(computerName) + "\n";
    text += "UserName = " + std::string(userName) + "\n";
    text +=
        "\n[Drive C]\nFolder = drive_c\nType = " + std::string(driveTypeName(DriveType::Fixed)) +
        "\n";
    text +=
        "\n[Drive Z]\nFolder = /\nType = " + std::string(driveTypeName(DriveType::Remote)) + "\n";
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        return ec;
    }
    return platform::replaceFile(root / "machine.ini", text);
}

std::vector<std::string> createStandardFolders(const Machine& machine) {
    std::vector<std::string> created;
    const std::filesystem::path root = machine.root();
    auto insideRoot = [&](const std::filesystem::path& p) {
        std::filesystem::path rel = p.lexically_normal().lexically_relative(root);
        return !rel.empty() && *rel.begin() != "..";
    };
    std::error_code ec;
    for (const Drive& d : machine.drives()) {
        if (!d.isImage() && insideRoot(d.folder)) {
            std::filesystem::create_directories(d.folder, ec);
        }
    }
    constexpr KnownFolder kAll[] = {
        KnownFolder::Windows, KnownFolder::System,        KnownFolder::ProgramFiles,
        KnownFolder::Fonts,   KnownFolder::StartMenu,     KnownFolder::Programs,
        KnownFolder::Startup, KnownFolder::CommonStartup, KnownFolder::Desktop,
        KnownFolder::AppData, KnownFolder::Recent,        KnownFolder::Cookies,
        KnownFolder::History, KnownFolder::InternetCache, KnownFolder::Temp,
        KnownFolder::Profile,
    };
    for (KnownFolder folder : kAll) {
        std::string path = machine.knownFolder(folder);
        std::optional<std::filesystem::path> host = machine.toHost(path);
        if (!host || !insideRoot(*host)) {
            continue;
        }
        if (std::filesystem::is_directory(*host, ec)) {
            continue;
        }
        if (std::filesystem::create_directories(*host, ec) && !ec) {
            created.push_back(path);
        }
    }
    return created;
}

}  // namespace platform::machine
