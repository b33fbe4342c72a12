#include "adsentry/browser_prefs.h"

#include <array>
#include <vector>

#include "adsentry/browser_state.h"
#include "browser_lines.h"

namespace adsentry {

namespace {

constexpr std::string_view kHttpPref = "network.proxy.http";
constexpr std::string_view kPortPref = "network.proxy.http_port";
constexpr std::string_view kTypePref = "network.proxy.type";

std::string_view TrimLeft(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

bool IsProxyPref(std::string_view name) {
    return name == kHttpPref || name == kPortPref || name == kTypePref;
}

// The statements of one line, cut at each semicolon outside a quoted text; a comment ends
// the line.
std::vector<std::string_view> StatementsOf(std::string_view line) {
    std::vector<std::string_view> statements;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && quoted) {
            if (line[i] == '\\') {
                ++i;
            } else if (line[i] == '"') {
                quoted = false;
            }
            continue;
        }
        if (i < line.size() && line[i] == '"') {
            quoted = true;
            continue;
        }
        if (i == line.size() || line[i] == ';') {
            std::string_view statement = TrimLeft(line.substr(start, i - start));
            if (statement.starts_with("//") || statement.starts_with('#')) {
                break;
            }
            statements.push_back(statement);
            start = i + 1;
        }
    }
    return statements;
}

}  // namespace

PrefLines NetscapeSetLines(std::string_view host, std::string_view port) {
    return {"user_pref(\"network.proxy.http\", \"" + std::string(host) + "\");",
            "user_pref(\"network.proxy.http_port\", " + std::string(port) + ");",
            "user_pref(\"network.proxy.type\", 1);"};
}

PrefLines NetscapeResetLines() {
    return {"user_pref(\"network.proxy.http\", \"\");",
            "user_pref(\"network.proxy.http_port\", 0);", "user_pref(\"network.proxy.type\", 0);"};
}

std::optional<std::string_view> PrefNameOf(std::string_view line) {
    line = TrimLeft(line);
    for (std::string_view call : {"user_pref(", "pref("}) {
        if (!line.starts_with(call)) {
            continue;
        }
        std::string_view rest = TrimLeft(line.substr(call.size()));
        if (!rest.starts_with('"')) {
            return std::nullopt;
        }
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return rest.substr(1, close - 1);
    }
    return std::nullopt;
}

bool ProfilePointsAtBlocker(std::string_view prefsJs, std::string_view userJs) {
    // The set lines without their semicolon; the last line that sets a preference wins.
    const PrefLines wanted = NetscapeSetLines(kBrowserProxyHost, kBrowserProxyPort);
    const std::array<std::pair<std::string_view, std::string_view>, 3> prefs = {{
        {kHttpPref, std::string_view(wanted.http).substr(0, wanted.http.size() - 1)},
        {kPortPref, std::string_view(wanted.httpPort).substr(0, wanted.httpPort.size() - 1)},
        {kTypePref, std::string_view(wanted.type).substr(0, wanted.type.size() - 1)},
    }};
    std::array<bool, 3> holds{};
    for (std::string_view file : {prefsJs, userJs}) {
        // A line may set several preferences (a profile written by hand, or by a tool that
        // writes one line): each statement counts.
        for (const TextLine& line : SplitLines(file)) {
            for (std::string_view statement : StatementsOf(line.content)) {
                const std::optional<std::string_view> name = PrefNameOf(statement);
                if (!name) {
                    continue;
                }
                for (std::size_t i = 0; i < prefs.size(); ++i) {
                    if (*name == prefs[i].first) {
                        holds[i] = statement.find(prefs[i].second) != std::string_view::npos;
                    }
                }
            }
        }
    }
    return holds[0] && holds[1] && holds[2];
}

std::optional<std::string> WithoutFirstProxyLine(std::string_view prefsJs) {
    std::size_t from = 0;
    for (const TextLine& line : SplitLines(prefsJs)) {
        const std::size_t length = line.content.size() + line.end.size();
        if (line.content.find("user_pref(\"network.proxy.http") != std::string_view::npos) {
            std::string out(prefsJs.substr(0, from));
            out.append(prefsJs.substr(from + length));
            return out;
        }
        from += length;
    }
    return std::nullopt;
}

std::string WithProxyLines(std::string_view userJs, const PrefLines& lines) {
    const std::string_view end = LineEndOf(userJs);
    std::string out;
    for (const TextLine& line : SplitLines(userJs)) {
        const std::optional<std::string_view> name = PrefNameOf(line.content);
        if (name && IsProxyPref(*name)) {
            continue;
        }
        out.append(line.content);
        out.append(line.end.empty() ? end : line.end);
    }
    out.append(lines.http).append(end);
    out.append(lines.httpPort).append(end);
    out.append(lines.type);
    return out;
}

std::vector<std::string> RegistryDatDirectories(std::string_view bytes) {
    static constexpr std::string_view kTag{"directory\0", 10};
    constexpr std::size_t kMaxPath = 259;
    std::vector<std::string> paths;
    std::size_t at = 0;
    while ((at = bytes.find(kTag, at)) != std::string_view::npos) {
        const std::size_t start = at + kTag.size();
        const std::size_t stop = bytes.find('\0', start);
        if (stop == std::string_view::npos) {
            break;  // a text without its terminating zero ends the file
        }
        if (stop - start <= kMaxPath) {
            paths.emplace_back(bytes.substr(start, stop - start));
        }
        at = stop;
    }
    return paths;
}

}  // namespace adsentry
