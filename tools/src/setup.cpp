#include "tools/setup.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace tools::setup {
namespace {

namespace machine = platform::machine;
namespace reg = platform::registry;
namespace com = platform::com;

// Finds `name` (without case) in a table of name and value pairs.
template <typename Table, typename Value>
bool Lookup(const Table& table, std::string_view name, Value& value) {
    for (const auto& [entry, v] : table) {
        if (platform::text::equalNoCase(entry, name)) {
            value = v;
            return true;
        }
    }
    return false;
}

constexpr std::pair<const char*, Kind> kKinds[] = {
    {"folder", Kind::Folder},     {"data", Kind::Data},       {"generated", Kind::Generated},
    {"program", Kind::Program},   {"library", Kind::Library}, {"registry", Kind::Registry},
    {"register", Kind::Register},
};
constexpr std::pair<const char*, When> kConditions[] = {
    {"all", When::All},
    {"nt", When::Nt},
    {"9x", When::Win9x},
};

constexpr std::pair<const char*, reg::Root> kRegistryRoots[] = {
    {"HKCU", reg::Root::CurrentUser},
    {"HKEY_CURRENT_USER", reg::Root::CurrentUser},
    {"HKLM", reg::Root::LocalMachine},
    {"HKEY_LOCAL_MACHINE", reg::Root::LocalMachine},
};

constexpr const char* kValueTypes[] = {"sz", "expand_sz", "dword"};

// The name that stands for a key's default (unnamed) value, as in the system's .reg files.
constexpr std::string_view kDefaultValueName = "@";

constexpr std::pair<const char*, machine::KnownFolder> kFolders[] = {
    {"Windows", machine::KnownFolder::Windows},
    {"System", machine::KnownFolder::System},
    {"ProgramFiles", machine::KnownFolder::ProgramFiles},
    {"Fonts", machine::KnownFolder::Fonts},
    {"StartMenu", machine::KnownFolder::StartMenu},
    {"Programs", machine::KnownFolder::Programs},
    {"Startup", machine::KnownFolder::Startup},
    {"CommonStartup", machine::KnownFolder::CommonStartup},
    {"Desktop", machine::KnownFolder::Desktop},
    {"AppData", machine::KnownFolder::AppData},
    {"Recent", machine::KnownFolder::Recent},
    {"Cookies", machine::KnownFolder::Cookies},
    {"History", machine::KnownFolder::History},
    {"InternetCache", machine::KnownFolder::InternetCache},
    {"Temp", machine::KnownFolder::Temp},
    {"Profile", machine::KnownFolder::Profile},
};

std::string OsName(const machine::OsVersion& os) {
    std::string name = os.isNtFamily() ? "Windows NT " : "Windows ";
    name +=
        std::to_string(os.major) + "." + std::to_string(os.minor) + "." + std::to_string(os.build);
    if (!os.servicePack.empty() && os.servicePack != " ") {
        name += " " + os.servicePack;
    }
    return name;
}

// A DWORD in decimal or 0x hex.
std::optional<std::uint32_t> ParseDword(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        n = n * base + digit;
        if (n > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(n);
}

// The root of a registry item's key ("HKCU\Software\X") and the path below it.
bool SplitRegistryKey(std::string_view key, reg::Root& root, std::string& below) {
    const std::size_t slash = key.find('\\');
    if (!Lookup(kRegistryRoots, key.substr(0, slash), root)) {
        return false;
    }
    below = slash == std::string_view::npos ? std::string() : std::string(key.substr(slash + 1));
    return true;
}

// 64-bit FNV-1a: tells whether a file still holds what setup put there.
std::string Digest(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

// What setup last installed: destination (in the system's syntax, upper case) to digest.
class Record {
  public:
    explicit Record(const std::filesystem::path& root) : file_(root / "setup" / "installed.txt") {
        std::string bytes;
        std::error_code ec;
        if (!platform::readFile(file_, bytes, ec)) {
            return;
        }
        std::istringstream in(bytes);
        std::string line;
        while (std::getline(in, line)) {
            std::size_t tab = line.find('\t');
            if (tab != std::string::npos) {
                digests_[line.substr(tab + 1)] = line.substr(0, tab);
            }
        }
    }

    const std::string* Find(const std::string& path) const {
        auto it = digests_.find(Key(path));
        return it == digests_.end() ? nullptr : &it->second;
    }
    void Set(const std::string& path, std::string digest) {
        digests_[Key(path)] = std::move(digest);
        changed_ = true;
    }

    std::error_code Save() const {
        if (!changed_) {
            return {};
        }
        std::string out;
        for (const auto& [path, digest] : digests_) {
            out += digest + "\t" + path + "\n";
        }
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        return platform::replaceFile(file_, out);
    }

  private:
    static std::string Key(const std::string& path) { return platform::text::toUpper(path); }

    std::filesystem::path file_;
    std::map<std::string, std::string> digests_;
    bool changed_ = false;
};

// Points the process's machine (QUORVANE_ROOT) at `root` for the lifetime of the object.
class MachineOfProcess {
  public:
    explicit MachineOfProcess(const std::filesystem::path& root) {
        if (const char* old = std::getenv("QUORVANE_ROOT")) {
            previous_ = old;
        }
        ::setenv("QUORVANE_ROOT", std::filesystem::absolute(root).c_str(), 1);
        machine::reset();
    }
    ~MachineOfProcess() {
        if (previous_) {
            ::setenv("QUORVANE_ROOT", previous_->c_str(), 1);
        } else {
            ::unsetenv("QUORVANE_ROOT");
        }
        machine::reset();
    }
    MachineOfProcess(const MachineOfProcess&) = delete;
    MachineOfProcess& operator=(const MachineOfProcess&) = delete;

  private:
    std::optional<std::string> previous_;
};

class Installer {
  public:
    Installer(const Options& options, const machine::Machine& m, Report& report)
        : options_(options), m_(m), report_(report), record_(m.root()) {}

    void Install(const Item& item) {
        const bool nt = m_.osVersion().isNtFamily();
        if ((item.when == When::Nt && !nt) || (item.when == When::Win9x && nt)) {
            return;
        }
        if (item.kind == Kind::Registry) {
            RegistryValue(item);
            return;
        }
        const std::string destination = ExpandFolders(m_, item.destination);
        std::optional<std::filesystem::path> host = m_.toHost(destination);
        if (!host) {
            Fail(destination + ": not on a folder drive of this machine");
            return;
        }
        if (item.kind == Kind::Folder) {
            Folder(destination, *host);
            return;
        }
        if (item.kind == Kind::Register) {
            RegisterServer(destination, *host);
            return;
        }
        std::filesystem::path source;
        if (item.kind == Kind::Data) {
            source = options_.dataFolder / item.source;
        } else if (item.kind == Kind::Generated) {
            source = options_.generatedFolder / item.source;
        } else {
            auto built = options_.targets.find(item.source);
            if (built == options_.targets.end()) {
                report_.lines.push_back("skipped " + destination + " (" + item.source +
                                        " is not built)");
                return;
            }
            source = built->second;
        }
        File(destination, *host, source, item.kind == Kind::Program || item.kind == Kind::Library);
    }

    void Finish() {
        if (auto ec = record_.Save()) {
            Fail("cannot write the setup record: " + ec.message());
        }
    }

  private:
    void Fail(std::string what) {
        report_.lines.push_back("error: " + std::move(what));
        report_.ok = false;
    }

    // Loads an installed server library and lets it register itself. The library writes to
    // the registry of the process's machine, so the process is pointed at this machine
    // for the call.
    void RegisterServer(const std::string& destination, const std::filesystem::path& host) {
        if (!std::filesystem::exists(host)) {
            report_.lines.push_back("skipped registering " + destination + " (not installed)");
            return;
        }
        MachineOfProcess scoped(m_.root());
        com::HResult result = com::hr::kOk;
        std::string message;
        std::shared_ptr<com::Library> library = com::Library::load(host, result, &message);
        if (!library) {
            Fail(destination + ": cannot be loaded: " + message);
            return;
        }
        auto entry = library->entryPoint<com::entry::RegisterServer>(com::entry::kRegisterServer);
        if (entry == nullptr) {
            Fail(destination + ": has no registration entry point");
            return;
        }
        result = entry();
        if (com::failed(result)) {
            Fail(destination + ": registration failed: " + com::describe(result));
            return;
        }
        report_.lines.push_back("registered " + destination);
    }

    // Writes a registry value of the machine's user when it is missing.
    void RegistryValue(const Item& item) {
        reg::Root root{};
        std::string below;
        SplitRegistryKey(item.destination, root, below);
        const std::string where = std::string(reg::rootName(root)) + "\\" + below + "\\" +
                                  (item.value.empty() ? std::string(kDefaultValueName) : item.value);
        if (!store_) {
            store_ = std::make_unique<reg::Store>(m_.root() / "registry", m_.userName());
        }
        reg::Key key = store_->root(root).create(below);
        if (!key) {
            Fail(where +
                 ": the key cannot be created: " + std::string(reg::describe(key.status())));
            return;
        }
        reg::Value present;
        if (key.readValue(item.value, present) == reg::Status::Success) {
            return;  // set before, perhaps changed since: kept
        }
        reg::Status status;
        if (item.source == "dword") {
            status = key.setDword(item.value, ParseDword(item.data).value_or(0));
        } else {
            status = key.setString(
                item.value, ExpandFolders(m_, item.data),
                item.source == "sz" ? reg::ValueType::String : reg::ValueType::ExpandString);
        }
        if (status != reg::Status::Success) {
            Fail(where + ": cannot be written: " + std::string(reg::describe(status)));
            return;
        }
        report_.lines.push_back("set " + where);
        ++report_.changes;
    }

    void Folder(const std::string& destination, const std::filesystem::path& host) {
        std::error_code ec;
        if (std::filesystem::is_directory(host, ec)) {
            return;
        }
        if (!std::filesystem::create_directories(host, ec) || ec) {
            Fail(destination + ": cannot be created: " + ec.message());
            return;
        }
        report_.lines.push_back("created " + destination);
        ++report_.changes;
    }

    void File(const std::string& destination, const std::filesystem::path& host,
              const std::filesystem::path& source, bool executable) {
        std::string bytes;
        std::error_code ec;
        if (!platform::readFile(source, bytes, ec)) {
            Fail(source.string() + ": cannot be read: " + ec.message());
            return;
        }
        const std::string wanted = Digest(bytes);
        std::string present;
        const bool exists = platform::readFile(host, present, ec);
        const std::string* recorded = record_.Find(destination);
        const char* verb = "installed ";
        if (exists) {
            const std::string now = Digest(present);
            if (now == wanted) {
                if (recorded == nullptr || *recorded != wanted) {
                    record_.Set(destination, wanted);
                }
                return;  // up to date
            }
            if (recorded == nullptr || *recorded != now) {
                report_.lines.push_back("kept " + destination + " (changed since setup)");
                return;
            }
            auto bits = machine::hostAttributes(host);
            if (bits && (*bits & machine::attributes::kReadOnly)) {
                report_.lines.push_back("kept " + destination + " (read-only)");
                return;
            }
            verb = "updated ";
        }
        std::filesystem::create_directories(host.parent_path(), ec);
        if (auto failed = platform::replaceFile(host, bytes)) {
            Fail(destination + ": cannot be written: " + failed.message());
            return;
        }
        ::chmod(host.c_str(), executable ? 0755 : 0644);
        record_.Set(destination, wanted);
        report_.lines.push_back(verb + destination);
        ++report_.changes;
    }

    const Options& options_;
    const machine::Machine& m_;
    Report& report_;
    Record record_;
    std::unique_ptr<reg::Store> store_;
};

// Splits a registry item's destination "KEY\\VALUE = DATA" and checks its parts.
template <typename Fail>
void ParseRegistryItem(Item& item, const Fail& fail) {
    bool knownType = false;
    for (const char* type : kValueTypes) {
        knownType = knownType || item.source == type;
    }
    if (!knownType) {
        fail("unknown value type \"" + item.source + "\" (sz, expand_sz or dword)");
    }
    const std::size_t equals = item.destination.find('=');
    if (equals == std::string::npos) {
        fail("expected \"KEY\\VALUE = DATA\"");
    }
    const std::string_view destination = item.destination;
    const std::string name(platform::text::trim(destination.substr(0, equals)));
    item.data = std::string(platform::text::trim(destination.substr(equals + 1)));
    const std::size_t slash = name.rfind('\\');
    if (slash == std::string::npos || slash == 0 || slash + 1 == name.size()) {
        fail("expected \"KEY\\VALUE = DATA\"");
    }
    item.destination = name.substr(0, slash);
    item.value = name.substr(slash + 1);
    if (item.value == kDefaultValueName) {
        item.value.clear();
    }
    reg::Root root{};
    std::string below;
    if (!SplitRegistryKey(item.destination, root, below) || below.empty()) {
        fail("a registry key starts with HKCU or HKLM and names a key below it");
    }
    if (item.source == "dword" && !ParseDword(item.data)) {
        fail("\"" + item.data + "\" is not a DWORD");
    }
}

}  // namespace

std::vector<Item> ParseTable(std::string_view text, const std::string& name) {
    std::vector<Item> items;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream fields(line);
        std::string kind;
        std::string when;
        std::string source;
        if (!(fields >> kind) || kind[0] == '#') {
            continue;
        }
        auto fail = [&](const std::string& what) {
            throw TableError(name + ":" + std::to_string(number) + ": " + what);
        };
        std::string destination;
        if (!(fields >> when >> source) || !std::getline(fields >> std::ws, destination) ||
            destination.empty()) {
            fail("expected \"kind when source destination\"");
        }
        Item item;
        item.line = number;
        item.source = source;
        item.destination = destination;
        if (!Lookup(kKinds, kind, item.kind)) {
            fail("unknown kind \"" + kind +
                 "\" (folder, data, generated, program, library, registry or register)");
        }
        if (!Lookup(kConditions, when, item.when)) {
            fail("unknown condition \"" + when + "\" (all, nt or 9x)");
        }
        if ((item.kind == Kind::Data || item.kind == Kind::Generated) &&
            (std::filesystem::path(source).is_absolute() ||
             source.find("..") != std::string::npos)) {
            fail("a data source is a path inside the data folder");
        }
        if (item.kind == Kind::Registry) {
            ParseRegistryItem(item, fail);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::map<std::string, std::filesystem::path> ReadTargets(const std::filesystem::path& file) {
    std::map<std::string, std::filesystem::path> targets;
    std::string bytes;
    std::error_code ec;
    if (!platform::readFile(file, bytes, ec)) {
        return targets;
    }
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            targets[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return targets;
}

std::optional<machine::OsVersion> VersionByName(std::string_view name) {
    using Make = machine::OsVersion (*)();
    const std::pair<const char*, Make> kVersions[] = {
        {"95", machine::versions::windows95},     {"98", machine::versions::windows98},
        {"me", machine::versions::windowsMe},     {"nt4", machine::versions::windowsNt4},
        {"2000", machine::versions::windows2000}, {"xp", machine::versions::windowsXp},
    };
    Make make = nullptr;
    if (!Lookup(kVersions, name, make)) {
        return std::nullopt;
    }
    return make();
}

std::string ExpandFolders(const machine::Machine& m, std::string_view path) {
    std::string out;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t open = path.find('<', at);
        if (open == std::string_view::npos) {
            out += path.substr(at);
            break;
        }
        std::size_t close = path.find('>', open);
        if (close == std::string_view::npos) {
            throw TableError("unclosed folder name in \"" + std::string(path) + "\"");
        }
        out += path.substr(at, open - at);
        std::string_view name = path.substr(open + 1, close - open - 1);
        machine::KnownFolder folder{};
        if (Lookup(kFolders, name, folder)) {
            out += m.knownFolder(folder);
        } else {
            throw TableError("unknown folder <" + std::string(name) + "> in \"" +
                             std::string(path) + "\"");
        }
        at = close + 1;
    }
    return out;
}

std::filesystem::path HostFileOf(const std::filesystem::path& root, std::string_view path,
                                 std::string& error) {
    try {
        std::unique_ptr<machine::Machine> m = machine::load(root);
        const std::string systemPath = ExpandFolders(*m, path);
        std::optional<std::filesystem::path> host = m->toHost(systemPath);
        if (!host) {
            error = systemPath + ": not on a folder drive of this machine";
            return {};
        }
        return *host;
    } catch (const std::runtime_error& e) {
        error = e.what();
        return {};
    }
}

Report Run(const Options& options) {
    Report report;
    std::error_code ec;
    const std::filesystem::path ini = options.root / "machine.ini";
    if (!std::filesystem::exists(ini, ec)) {
        if (auto failed = machine::writeMachineIni(options.root, options.os, options.computerName,
                                                   options.userName)) {
            report.lines.push_back("error: " + ini.string() +
                                   ": cannot be written: " + failed.message());
            report.ok = false;
            return report;
        }
        report.lines.push_back("wrote " + ini.string());
        ++report.changes;
    }
    std::unique_ptr<machine::Machine> m;
    try {
        m = machine::load(options.root);
    } catch (const machine::MachineError& e) {
        report.lines.push_back(std::string("error: ") + e.what());
        report.ok = false;
        return report;
    }
    report.lines.insert(report.lines.begin(), "machine " + options.root.string() + ": " +
                                                  OsName(m->osVersion()) + ", computer " +
                                                  m->computerName() + ", user " + m->userName());
    for (const std::string& created : machine::createStandardFolders(*m)) {
        report.lines.push_back("created " + created);
        ++report.changes;
    }
    Installer installer(options, *m, report);
    for (const Item& item : options.items) {
        try {
            installer.Install(item);
        } catch (const TableError& e) {
            report.lines.push_back("error: line " + std::to_string(item.line) + ": " + e.what());
            report.ok = false;
        }
    }
    installer.Finish();
    return report;
}

}  // namespace tools::setup
