#include "registry_hive.h"

#include "platform/detail/file_name.h"

#include <charconv>
#include <limits>

namespace platform::registry::detail {
namespace {

constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

const char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char c) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

using platform::detail::hexDigit;

// --- writing ---------------------------------------------------------------------------------

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (unsigned char c : bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\0':
                out += "\\0";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\x";
                    appendHexByte(out, c);
                }
        }
    }
    out += '"';
}

void appendKeyName(std::string& out, std::string_view name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c >= 0x7f || c == '%') {
            static const char kUpperHex[] = "0123456789ABCDEF";
            out += '%';
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

void appendHexBytes(std::string& out, std::string_view bytes) {
    for (unsigned char c : bytes) {
        out += ' ';
        appendHexByte(out, c);
    }
}

// A plain string: the text and exactly one zero byte, at the end.
bool isPlainString(std::string_view data) {
    return !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1;
}

// Splits multi-string data into its texts when the multi_sz form gives it back exactly.
bool splitMultiString(std::string_view data, std::vector<std::string_view>& items) {
    items.clear();
    if (data.empty() || data.back() != '\0') {
        return false;
    }
    std::string_view body = data.substr(0, data.size() - 1);
    if (body.empty()) {
        return true;
    }
    if (body.back() != '\0') {
        return false;
    }
    while (!body.empty()) {
        std::size_t end = body.find('\0');
        items.push_back(body.substr(0, end));
        body.remove_prefix(end + 1);
    }
    return true;
}

void appendData(std::string& out, const StoredValue& value) {
    std::string_view data = value.data;
    std::vector<std::string_view> items;
    switch (value.type) {
        case 1:
        case 2:
            if (isPlainString(data)) {
                out += value.type == 1 ? "sz " : "expand_sz ";
                appendQuoted(out, data.substr(0, data.size() - 1));
                return;
            }
            break;
        case 7:
            if (splitMultiString(data, items)) {
                out += "multi_sz";
                for (std::string_view item : items) {
                    out += ' ';
                    appendQuoted(out, item);
                }
                return;
            }
            break;
        case 4:
            if (data.size() == 4) {
                std::uint32_t n = 0;
                for (int i = 3; i >= 0; --i) {
                    n = (n << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
                }
                out += "dword " + std::to_string(n);
                return;
            }
            break;
        case 3:
            out += "binary";
            appendHexBytes(out, data);
            return;
        default:
            break;
    }
    out += "type " + std::to_string(value.type);
    if (value.type == 1 || value.type == 2 || value.type == 7) {
        out += " text ";
        appendQuoted(out, data);
    } else {
        out += " binary";
        appendHexBytes(out, data);
    }
}

void appendNode(std::string& out, const Node& node, std::string& path) {
    out += '\n';
    out += '[';
    out += path;
    out += "]\n";
    for (const StoredValue& value : node.values) {
        appendQuoted(out, value.name);
        out += " = ";
        appendData(out, value);
        out += '\n';
    }
    for (const auto& [name, child] : node.children) {
        std::size_t mark = path.size();
        path += '\\';
        appendKeyName(path, name);
        appendNode(out, *child, path);
        path.resize(mark);
    }
}

// --- reading ---------------------------------------------------------------------------------

class LineParser {
  public:
    explicit LineParser(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }

    void skipSpace() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) {
            rest_.remove_prefix(1);
        }
    }

    bool take(char c) {
        skipSpace();
        if (!rest_.empty() && rest_.front() == c) {
            rest_.remove_prefix(1);
            return true;
        }
        return false;
    }

    std::string_view word() {
        skipSpace();
        std::size_t n = 0;
        while (n < rest_.size() && ((rest_[n] >= 'a' && rest_[n] <= 'z') || rest_[n] == '_')) {
            ++n;
        }
        std::string_view w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return w;
    }

    bool peekQuote() {
        skipSpace();
        return !rest_.empty() && rest_.front() == '"';
    }

    // A quoted text with its escapes; sets error_ when malformed.
    bool quoted(std::string& out) {
        out.clear();
        if (!take('"')) {
            return fail("a quoted text was expected");
        }
        while (!rest_.empty()) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (rest_.empty()) {
                break;
            }
            char e = rest_.front();
            rest_.remove_prefix(1);
            switch (e) {
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case '0':
                    out += '\0';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'x': {
                    int hi = rest_.size() >= 2 ? hexDigit(rest_[0]) : -1;
                    int lo = rest_.size() >= 2 ? hexDigit(rest_[1]) : -1;
                    if (hi < 0 || lo < 0) {
                        return fail("\\x needs two hexadecimal digits");
                    }
                    out += static_cast<char>(hi * 16 + lo);
                    rest_.remove_prefix(2);
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + e);
            }
        }
        return fail("a quoted text is not closed");
    }

    bool number(std::uint32_t& value) {
        skipSpace();
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') {
            ++n;
        }
        auto [ptr, ec] = std::from_chars(rest_.data(), rest_.data() + n, value);
        if (n == 0 || ec != std::errc() || ptr != rest_.data() + n) {
            return fail("a number from 0 to 4294967295 was expected");
        }
        rest_.remove_prefix(n);
        return true;
    }

    bool hexBytes(std::string& out) {
        out.clear();
        for (;;) {
            skipSpace();
            if (rest_.empty()) {
                return true;
            }
            int hi = hexDigit(rest_[0]);
            int lo = rest_.size() >= 2 ? hexDigit(rest_[1]) : -1;
            bool separated =
                rest_.size() == 2 || (rest_.size() > 2 && (rest_[2] == ' ' || rest_[2] == '\t'));
            if (hi < 0 || lo < 0 || !separated) {
                return fail("bytes must be two hexadecimal digits each, separated by blanks");
            }
            out += static_cast<char>(hi * 16 + lo);
            rest_.remove_prefix(2);
        }
    }

    bool finish() {
        skipSpace();
        return rest_.empty() || fail("unexpected text after the value");
    }

    bool fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }

    const std::string& error() const { return error_; }

  private:
    std::string_view rest_;
    std::string error_;
};

std::string encodeDword(std::uint32_t n) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Reads the data part of a value line (after '=') into `value`.
bool parseData(LineParser& p, StoredValue& value) {
    std::string_view form = p.word();
    std::string text;
    if (form == "sz" || form == "expand_sz") {
        if (!p.quoted(text)) {
            return false;
        }
        value.type = form == "sz" ? 1 : 2;
        value.data = text + '\0';
    } else if (form == "multi_sz") {
        value.type = 7;
        value.data.clear();
        while (p.peekQuote()) {
            if (!p.quoted(text)) {
                return false;
            }
            value.data += text;
            value.data += '\0';
        }
        value.data += '\0';
    } else if (form == "dword") {
        std::uint32_t n = 0;
        if (!p.number(n)) {
            return false;
        }
        value.type = 4;
        value.data = encodeDword(n);
    } else if (form == "binary") {
        value.type = 3;
        if (!p.hexBytes(value.data)) {
            return false;
        }
    } else if (form == "type") {
        if (!p.number(value.type)) {
            return false;
        }
        std::string_view kind = p.word();
        if (kind == "text") {
            if (!p.quoted(value.data)) {
                return false;
            }
        } else if (kind == "binary") {
            if (!p.hexBytes(value.data)) {
                return false;
            }
        } else {
            return p.fail("'text' or 'binary' was expected after the type number");
        }
    } else {
        return p.fail("unknown value form '" + std::string(form) +
                      "' (sz, expand_sz, multi_sz, dword, binary or type)");
    }
    return p.finish();
}

// Splits a section's path into key names below the root; empty string on success.
std::string parseSection(std::string_view inner, std::string_view rootName,
                         std::vector<std::string>& names) {
    names.clear();
    std::size_t slash = inner.find('\\');
    std::string_view first = inner.substr(0, slash);
    if (!sameName(first, rootName)) {
        return "the key path must start with " + std::string(rootName);
    }
    while (slash != std::string_view::npos) {
        inner.remove_prefix(slash + 1);
        slash = inner.find('\\');
        std::string_view raw = inner.substr(0, slash);
        std::string name;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                name += raw[i];
                continue;
            }
            int hi = i + 2 < raw.size() ? hexDigit(raw[i + 1]) : -1;
            int lo = i + 2 < raw.size() ? hexDigit(raw[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                return "'%' in a key name needs two hexadecimal digits";
            }
            name += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (name.empty() || name.size() > kMaxKeyName || name.find('\\') != std::string::npos) {
            return "a key name must have 1 to 255 bytes and no backslash";
        }
        names.push_back(std::move(name));
    }
    return {};
}

}  // namespace

StoredValue* Node::findValue(std::string_view name) {
    for (StoredValue& v : values) {
        if (sameName(v.name, name)) {
            return &v;
        }
    }
    return nullptr;
}

Node* Node::child(std::string_view name) {
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second.get();
}

Node& Node::ensureChild(std::string_view name) {
    auto it = children.find(name);
    if (it == children.end()) {
        it = children.emplace(std::string(name), std::make_unique<Node>()).first;
    }
    return *it->second;
}

Node* Node::find(const std::vector<std::string>& path, std::size_t from) {
    Node* node = this;
    for (std::size_t i = from; i < path.size() && node != nullptr; ++i) {
        node = node->child(path[i]);
    }
    return node;
}

void Node::clear() {
    values.clear();
    children.clear();
}

std::string serializeHive(const Node& root, std::string_view rootName) {
    std::string out(kHiveSignature);
    out += '\n';
    std::string path(rootName);
    appendNode(out, root, path);
    return out;
}

std::string parseHive(std::string_view text, std::string_view rootName, Node& root) {
    root.clear();
    Node* current = nullptr;
    std::size_t lineNumber = 0;
    std::vector<std::string> names;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        auto failure = [&](const std::string& what) {
            root.clear();
            return "line " + std::to_string(lineNumber) + ": " + what;
        };
        if (lineNumber == 1) {
            if (line != kHiveSignature) {
                return failure("the file does not start with \"" + std::string(kHiveSignature) +
                               "\"");
            }
            continue;
        }
        line = text::trim(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2) {
                return failure("a key line must end with ']'");
            }
            std::string error = parseSection(line.substr(1, line.size() - 2), rootName, names);
            if (!error.empty()) {
                return failure(error);
            }
            current = &root;
            for (const std::string& name : names) {
                current = &current->ensureChild(name);
            }
            continue;
        }
        if (current == nullptr) {
            return failure("a value before the first key line");
        }
        LineParser p(line);
        StoredValue value;
        if (!p.quoted(value.name) || !p.take('=') || !parseData(p, value)) {
            return failure(p.error().empty() ? "'=' was expected after the value name" : p.error());
        }
        if (value.name.size() > kMaxValueName) {
            return failure("a value name is longer than 16383 bytes");
        }
        if (StoredValue* existing = current->findValue(value.name)) {
            existing->type = value.type;
            existing->data = std::move(value.data);
        } else {
            current->values.push_back(std::move(value));
        }
    }
    if (lineNumber == 0) {
        return "line 1: the file is empty";
    }
    return {};
}

}  // namespace platform::registry::detail
