// Documents the shell opens, shown on the console.
#include "document.h"

#include <algorithm>
#include <fstream>
#include <ostream>

namespace platform::console {

namespace {

// The length of the UTF-8 sequence at the start of `bytes` that encodes a character a
// terminal prints (not a C1 control, not a surrogate, not overlong); 0 when there is none.
std::size_t printableSequence(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code <= 0x9F) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            text += '\n';
            i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            text += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? printableSequence(bytes.substr(i)) : 0;
                   n > 0) {
            text.append(bytes.substr(i, n));
            i += n;
        } else {
            text += '?';
            ++i;
        }
    }
    return text;
}

DocumentView viewOf(std::string_view tail, bool startCut) {
    DocumentView view;
    if (tail.find('\0') != std::string_view::npos) {
        view.binary = true;
        return view;
    }
    view.cut = startCut;
    if (startCut) {
        // The first line began before what was read.
        std::size_t end = tail.find_first_of("\r\n");
        if (end != std::string_view::npos && tail.substr(end, 2) == "\r\n") {
            ++end;
        }
        tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
    }
    view.text = printable(tail);
    // The last kShownLines lines: back from the last line's end, one line end per line.
    std::size_t at = view.text.size();
    if (at > 0 && view.text[at - 1] == '\n') {
        --at;
    }
    std::size_t start = 0;
    for (std::size_t lines = 1; at > 0; ++lines) {
        const std::size_t before = view.text.rfind('\n', at - 1);
        if (before == std::string::npos) {
            break;
        }
        if (lines == kShownLines) {
            start = before + 1;
            view.cut = true;
            break;
        }
        at = before;
    }
    view.text.erase(0, start);
    if (!view.text.empty() && view.text.back() != '\n') {
        view.text += '\n';
    }
    return view;
}

bool showDocument(std::ostream& out, const std::string& path, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!in || error) {
        out << "[Shell open] " << path << ": the file cannot be read (" << file.string() << ")\n";
        return false;
    }
    const std::uintmax_t start = size > kShownBytes ? size - kShownBytes : 0;
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    in.seekg(static_cast<std::streamoff>(start));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const DocumentView view = viewOf(tail, start > 0);
    out << "== " << path << " ==\n";
    if (view.binary) {
        out << "(Not a text file: " << size << " bytes in " << file.string() << ")\n";
    } else {
        if (view.cut) {
            out << "(Only the end is shown; the whole file is " << file.string() << ")\n";
        }
        out << view.text;
    }
    out << std::flush;
    return true;
}

}  // namespace platform::console
