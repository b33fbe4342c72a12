#include "tools/setup.h"

#include <sys/stat.h>

#include <cctype>
#include <sstream>
#include <utility>

#include "platform/atomic_file.h"

namespace tools::setup {
namespace {

namespace machine = platform::machine;

// Finds `name` (without case) in a table of name and value pairs.
template <typename Table, typename Value>
bool lookup(const Table& table, std::string_view name, Value& value) {
    for (const auto& [entry, v] : table) {
        if (machine::equalNoCase(entry, name)) {
            value = v;
            return true;
        }
    }
    return false;
}

constexpr std::pair<const char*, Kind> kKinds[] = {
    {"folder", Kind::Folder},
    {"data", Kind::Data},
    {"program", Kind::Program},
    {"library", Kind::Library},
};
constexpr std::pair<const char*, When> kConditions[] = {
    {"all", When::All},
    {"nt", When::Nt},
    {"9x", When::Win9x},
};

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

std::string osName(const machine::OsVersion& os) {
    std::string name = os.isNtFamily() ? "Windows NT " : "Windows ";
    name +=
        std::to_string(os.major) + "." + std::to_string(os.minor) + "." + std::to_string(os.build);
    if (!os.servicePack.empty() && os.servicePack != " ") {
        name += " " + os.servicePack;
    }
    return name;
}

// 64-bit FNV-1a: tells whether a file still holds what setup put there.
std::string digest(std::string_view bytes) {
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

    const std::string* find(const std::string& path) const {
        auto it = digests_.find(key(path));
        return it == digests_.end() ? nullptr : &it->second;
    }
    void set(const std::string& path, std::string digest) {
        digests_[key(path)] = std::move(digest);
        changed_ = true;
    }

    std::error_code save() const {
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
    static std::string key(const std::string& path) {
        std::string k = path;
        for (char& c : k) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return k;
    }

    std::filesystem::path file_;
    std::map<std::string, std::string> digests_;
    bool changed_ = false;
};

class Installer {
  public:
    Installer(const Options& options, const machine::Machine& m, Report& report)
        : options_(options), m_(m), report_(report), record_(m.root()) {}

    void item(const Item& item) {
        const bool nt = m_.osVersion().isNtFamily();
        if ((item.when == When::Nt && !nt) || (item.when == When::Win9x && nt)) {
            return;
        }
        const std::string destination = expandFolders(m_, item.destination);
        std::optional<std::filesystem::path> host = m_.toHost(destination);
        if (!host) {
            fail(destination + ": not on a folder drive of this machine");
            return;
        }
        if (item.kind == Kind::Folder) {
            folder(destination, *host);
            return;
        }
        std::filesystem::path source;
        if (item.kind == Kind::Data) {
            source = options_.dataFolder / item.source;
        } else {
            auto built = options_.targets.find(item.source);
            if (built == options_.targets.end()) {
                report_.lines.push_back("skipped " + destination + " (" + item.source +
                                        " is not built)");
                return;
            }
            source = built->second;
        }
        file(destination, *host, source, item.kind != Kind::Data);
    }

    void finish() {
        if (auto ec = record_.save()) {
            fail("cannot write the setup record: " + ec.message());
        }
    }

  private:
    void fail(std::string what) {
        report_.lines.push_back("error: " + std::move(what));
        report_.ok = false;
    }

    void folder(const std::string& destination, const std::filesystem::path& host) {
        std::error_code ec;
        if (std::filesystem::is_directory(host, ec)) {
            return;
        }
        if (!std::filesystem::create_directories(host, ec) || ec) {
            fail(destination + ": cannot be created: " + ec.message());
            return;
        }
        report_.lines.push_back("created " + destination);
        ++report_.changes;
    }

    void file(const std::string& destination, const std::filesystem::path& host,
              const std::filesystem::path& source, bool executable) {
        std::string bytes;
        std::error_code ec;
        if (!platform::readFile(source, bytes, ec)) {
            fail(source.string() + ": cannot be read: " + ec.message());
            return;
        }
        const std::string wanted = digest(bytes);
        std::string present;
        const bool exists = platform::readFile(host, present, ec);
        const std::string* recorded = record_.find(destination);
        const char* verb = "installed ";
        if (exists) {
            const std::string now = digest(present);
            if (now == wanted) {
                if (recorded == nullptr || *recorded != wanted) {
                    record_.set(destination, wanted);
                }
                return;  // up to date
            }
            if (recorded == nullptr || *recorded != now) {
                report_.lines.push_back("kept " + destination + " (changed since setup)");
                return;
            }
            auto bits = machine::hostAttributes(host);
            if (bits && (*bits & machine::attributes::readOnly)) {
                report_.lines.push_back("kept " + destination + " (read-only)");
                return;
            }
            verb = "updated ";
        }
        std::filesystem::create_directories(host.parent_path(), ec);
        if (auto failed = platform::replaceFile(host, bytes)) {
            fail(destination + ": cannot be written: " + failed.message());
            return;
        }
        ::chmod(host.c_str(), executable ? 0755 : 0644);
        record_.set(destination, wanted);
        report_.lines.push_back(verb + destination);
        ++report_.changes;
    }

    const Options& options_;
    const machine::Machine& m_;
    Report& report_;
    Record record_;
};

}  // namespace

std::vector<Item> parseTable(std::string_view text, const std::string& name) {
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
        if (!lookup(kKinds, kind, item.kind)) {
            fail("unknown kind \"" + kind + "\" (folder, data, program or library)");
        }
        if (!lookup(kConditions, when, item.when)) {
            fail("unknown condition \"" + when + "\" (all, nt or 9x)");
        }
        if (item.kind == Kind::Data && (std::filesystem::path(source).is_absolute() ||
                                        source.find("..") != std::string::npos)) {
            fail("a data source is a path inside the data folder");
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::map<std::string, std::filesystem::path> readTargets(const std::filesystem::path& file) {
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

std::optional<machine::OsVersion> versionByName(std::string_view name) {
    using Make = machine::OsVersion (*)();
    const std::pair<const char*, Make> kVersions[] = {
        {"95", machine::versions::windows95},     {"98", machine::versions::windows98},
        {"me", machine::versions::windowsMe},     {"nt4", machine::versions::windowsNt4},
        {"2000", machine::versions::windows2000}, {"xp", machine::versions::windowsXp},
    };
    Make make = nullptr;
    if (!lookup(kVersions, name, make)) {
        return std::nullopt;
    }
    return make();
}

std::string expandFolders(const machine::Machine& m, std::string_view path) {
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
        if (lookup(kFolders, name, folder)) {
            out += m.knownFolder(folder);
        } else {
            throw TableError("unknown folder <" + std::string(name) + "> in \"" +
                             std::string(path) + "\"");
        }
        at = close + 1;
    }
    return out;
}

Report run(const Options& options) {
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
                                                  osName(m->osVersion()) + ", computer " +
                                                  m->computerName() + ", user " + m->userName());
    for (const std::string& created : machine::createStandardFolders(*m)) {
        report.lines.push_back("created " + created);
        ++report.changes;
    }
    Installer installer(options, *m, report);
    for (const Item& item : options.items) {
        try {
            installer.item(item);
        } catch (const TableError& e) {
            report.lines.push_back("error: line " + std::to_string(item.line) + ": " + e.what());
            report.ok = false;
        }
    }
    installer.finish();
    return report;
}

}  // namespace tools::setup
