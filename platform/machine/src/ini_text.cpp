#include "platform/detail/ini_text.h"

#include "platform/machine.h"
#include "platform/text.h"

namespace platform::ini {

Line classify(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    std::string_view text = platform::text::trim(line.raw);
    if (text.empty()) {
        line.kind = Line::Kind::Blank;
    } else if (text.front() == ';') {
        line.kind = Line::Kind::Comment;
    } else if (text.front() == '[') {
        line.kind = Line::Kind::Section;
        std::string_view inner = text.substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) {
            inner = inner.substr(0, close);
        }
        line.name = std::string(platform::text::trim(inner));
    } else {
        line.kind = Line::Kind::Entry;
        std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            line.name = std::string(text);
        } else {
            line.hasEquals = true;
            line.name = std::string(platform::text::trim(text.substr(0, eq)));
            line.value = std::string(platform::text::trim(text.substr(eq + 1)));
        }
    }
    return line;
}

Document parse(std::string_view bytes) {
    Document document;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        document.bom = true;
        bytes.remove_prefix(3);
    }
    std::size_t crlfEnds = 0;
    std::size_t otherEnds = 0;
    std::size_t start = 0;
    document.finalNewline = false;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            document.lines.push_back(classify(std::string(bytes.substr(start))));
            document.finalNewline = false;
            break;
        }
        document.lines.push_back(classify(std::string(bytes.substr(start, end - start))));
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            ++crlfEnds;
            start = end + 2;
        } else {
            ++otherEnds;
            start = end + 1;
        }
        document.finalNewline = true;
    }
    if (bytes.empty()) {
        document.finalNewline = true;
    }
    document.crlf = crlfEnds >= otherEnds;
    return document;
}

std::string render(const Document& document) {
    std::string out;
    if (document.bom) {
        out += "\xEF\xBB\xBF";
    }
    const char* eol = document.crlf ? "\r\n" : "\n";
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        out += document.lines[i].raw;
        if (i + 1 < document.lines.size() || document.finalNewline) {
            out += eol;
        }
    }
    return out;
}

std::size_t findSection(const Document& document, std::string_view section) {
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        const Line& line = document.lines[i];
        if (line.kind == Line::Kind::Section && platform::text::equalNoCase(line.name, section)) {
            return i;
        }
    }
    return npos;
}

std::size_t sectionEnd(const Document& document, std::size_t header) {
    std::size_t i = header + 1;
    while (i < document.lines.size() && document.lines[i].kind != Line::Kind::Section) {
        ++i;
    }
    return i;
}

std::size_t findKey(const Document& document, std::size_t header, std::string_view key) {
    std::size_t end = sectionEnd(document, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = document.lines[i];
        if (line.kind == Line::Kind::Entry && platform::text::equalNoCase(line.name, key)) {
            return i;
        }
    }
    return npos;
}

}  // namespace platform::ini
