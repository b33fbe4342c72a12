#include "adsentry/browser_opera_ini.h"

#include <vector>

#include "adsentry/browser_state.h"
#include "browser_lines.h"

namespace adsentry {

namespace {

constexpr std::string_view kSection = "[Proxy]";
constexpr std::string_view kSwitch = "Use HTTP=";
constexpr std::string_view kServer = "HTTP Server";

bool Contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// The file with some of its lines replaced: each replaced line gets a line end, its own
// when it had one.
class LineEditor {
  public:
    explicit LineEditor(std::string_view text) : text_(text), lines_(SplitLines(text)) {}

    const std::vector<TextLine>& Lines() const { return lines_; }
    void Replace(std::size_t index, std::string content) {
        replaced_.push_back({index, std::move(content)});
    }
    std::string_view LineEnd() const { return LineEndOf(text_); }

    std::string Result() const {
        std::string out;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::string* content = nullptr;
            for (const auto& [index, text] : replaced_) {
                if (index == i) {
                    content = &text;
                }
            }
            if (content == nullptr) {
                out.append(lines_[i].content).append(lines_[i].end);
            } else {
                out.append(*content).append(lines_[i].end.empty() ? LineEnd() : lines_[i].end);
            }
        }
        return out;
    }

  private:
    std::string_view text_;
    std::vector<TextLine> lines_;
    std::vector<std::pair<std::size_t, std::string>> replaced_;
};

}  // namespace

std::string OperaIniWithProxy(std::string_view ini, std::string_view host, std::string_view port) {
    LineEditor editor(ini);
    const std::string server = std::string(kServer) + "=" + std::string(host) + ":" +
                               std::string(port);
    bool section = false;
    bool switchDone = false;
    bool serverDone = false;
    // The whole file is looked through for the section, so that a section below the lines
    // replaced is not added a second time.
    for (std::size_t i = 0; i < editor.Lines().size(); ++i) {
        const std::string_view line = editor.Lines()[i].content;
        if (line == kSection) {
            section = true;
        } else if (!switchDone && Contains(line, kSwitch)) {
            if (line != "Use HTTP=1") {
                editor.Replace(i, "Use HTTP=1");
            }
            switchDone = true;
        } else if (!serverDone && Contains(line, kServer)) {
            editor.Replace(i, server);
            serverDone = true;
        }
    }
    std::string out = editor.Result();
    if (!section) {
        const std::string_view end = editor.LineEnd();
        out.append(end).append(kSection).append(end);
        out.append("Use HTTP=1").append(end);
        out.append(server).append(end);
    }
    return out;
}

std::string OperaIniWithoutProxy(std::string_view ini) {
    LineEditor editor(ini);
    bool switchDone = false;
    bool serverDone = false;
    for (std::size_t i = 0; i < editor.Lines().size() && !(switchDone && serverDone); ++i) {
        const std::string_view line = editor.Lines()[i].content;
        if (!switchDone && Contains(line, kSwitch)) {
            editor.Replace(i, "Use HTTP=0");
            switchDone = true;
        } else if (!serverDone && Contains(line, kServer)) {
            editor.Replace(i, std::string(kServer));
            serverDone = true;
        }
    }
    return editor.Result();
}

bool OperaIniPointsAtBlocker(std::string_view ini) {
    const std::string server = std::string(kServer) + "=" + std::string(kBrowserProxyHost) + ":" +
                               std::string(kBrowserProxyPort);
    bool switchOn = false;
    bool serverSet = false;
    for (const TextLine& line : SplitLines(ini)) {
        switchOn = switchOn || Contains(line.content, "Use HTTP=1");
        serverSet = serverSet || Contains(line.content, server);
        if (switchOn && serverSet) {
            return true;
        }
    }
    return false;
}

}  // namespace adsentry
