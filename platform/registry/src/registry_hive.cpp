/*
 * Keeps one hive's keys as a tree of Node objects and turns that tree into text and back. On
 * reading, parseHive cuts the text into lines, parseSection decodes a bracketed line into key
 * names, and LineParser with parseData decodes a value line, which goes to the key named last. On
 * writing, serializeHive walks the tree depth-first and appendData picks a readable form only when
 * reading it would restore the same type and bytes. Walks over the tree use explicit stacks, so
 * its depth costs heap and not call stack. The parse counter is the only mutable state shared
 * between calls.
 */
#include "registry_hive.h"

#include "platform/detail/file_name.h"
#include "platform/text_escape.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>

namespace platform::registry::detail {
namespace {

// Counts calls of parseHive, failed ones included. It is atomic so that parses on several threads
// lose no count.
std::atomic<std::uint64_t> g_parses{0};

// Both limits count decoded bytes, not characters of the line: a 255-byte key name written wholly
// as %XX takes 765 characters and is still accepted.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

const char kHex[] = "0123456789abcdef";

// The parameter is unsigned so that bytes from 0x80 up shift to an index of 8 to 15 and not to a
// negative one. 0xab gives kHex[10] and kHex[11], "ab".
void appendHexByte(std::string& out, unsigned char c) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

using platform::detail::hexDigit;

// --- writing ---------------------------------------------------------------------------------

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    text::appendEscaped(out, bytes, text::Escapes::Quoted);
    out += '"';
}

// Writes a name so that parseSection can decode it from a single line: "50%" becomes "50%25" and a
// line feed becomes "%0A". A backslash passes through unchanged and would read back as a
// separator, so the name must not hold one.
void appendKeyName(std::string& out, std::string_view name) {
    for (unsigned char c : name) {
        // The percent sign has to be escaped too, or a name such as "a%41" would read back as
        // "aA". Bytes above 0x7e are escaped one by one, whatever encoding they belong to.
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

// The blank comes before each byte, so empty data adds nothing and the line ends after "binary",
// which hexBytes reads as no bytes.
void appendHexBytes(std::string& out, std::string_view bytes) {
    for (unsigned char c : bytes) {
        out += ' ';
        appendHexByte(out, c);
    }
}

// A plain string: the text and exactly one zero byte, at the end.
bool isPlainString(std::string_view data) {
    // The first zero must also be the last byte. "ab\0" passes; "ab" without a zero and "a\0b\0"
    // do not, because the sz form would read back as different bytes.
    return !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1;
}

// Splits multi-string data into its texts when the multi_sz form gives it back exactly.
bool splitMultiString(std::string_view data, std::vector<std::string_view>& items) {
    items.clear();
    if (data.empty() || data.back() != '\0') {
        return false;
    }
    // Drops the zero that closes the list, leaving texts that each end in their own zero. The 6
    // bytes "a\0\0b\0\0" leave "a\0\0b\0", which splits into "a", "" and "b".
    std::string_view body = data.substr(0, data.size() - 1);
    // A single zero byte is the empty list, written as multi_sz with no texts after it.
    if (body.empty()) {
        return true;
    }
    if (body.back() != '\0') {
        return false;
    }
    // The body ends in a zero here and after each turn until it is empty, so find succeeds and end
    // + 1 stays within it. The items are views into `data` and live only as long as it does.
    while (!body.empty()) {
        std::size_t end = body.find('\0');
        items.push_back(body.substr(0, end));
        body.remove_prefix(end + 1);
    }
    return true;
}

// Each case returns once its short form fits. A break leads to the general form at the end, which
// spells out the type number and the bytes exactly as stored.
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
            // Only four bytes make a dword; other lengths keep their exact size through the
            // general form. The loop starts at the last byte because the lowest comes first in the
            // data: 67 12 00 00 gives 0, 0, 0x12 and then 0x1267, which is 4711.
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
    // Nothing is added or dropped in this form. A string of type 1 without its closing zero is
    // written as type 1 text "ab", since sz "ab" would come back one byte longer.
    out += "type " + std::to_string(value.type);
    if (value.type == 1 || value.type == 2 || value.type == 7) {
        out += " text ";
        appendQuoted(out, data);
    } else {
        out += " binary";
        appendHexBytes(out, data);
    }
}

// Values go out in creation order, and parseHive appends new ones in line order, so a round trip
// keeps the order.
void appendValues(std::string& out, const Node& node) {
    for (const StoredValue& value : node.values()) {
        appendQuoted(out, value.name);
        out += " = ";
        appendData(out, value);
        out += '\n';
    }
}

// --- reading ---------------------------------------------------------------------------------

class LineParser {
  public:
    // A cursor over one line: whatever is read is cut off the front of rest_. It holds a view, so
    // the line's text must outlive the parser.
    explicit LineParser(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }

    void skipSpace() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) {
            rest_.remove_prefix(1);
        }
    }

    // Blanks are skipped even when `c` does not follow. No error is recorded on a mismatch, which
    // is how parseHive can tell a missing '=' from the failures that have a message.
    bool take(char c) {
        skipSpace();
        if (!rest_.empty() && rest_.front() == c) {
            rest_.remove_prefix(1);
            return true;
        }
        return false;
    }

    // Stops at the first character other than a lower-case letter or '_', so the result may be
    // empty; parseData then reports an unknown form. The view points into the line and stays valid
    // as the cursor moves on.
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
        // Only the closing quote leads to success. On failure `out` may hold the part read so far,
        // so callers must not use it.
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
            // A backslash as the last character has nothing to escape; the text is then reported
            // as not closed.
            if (rest_.empty()) {
                break;
            }
            // The call sees the text after the backslash and tells how many characters the escape
            // took. Length 0 means it was not understood, and since nothing is removed yet,
            // rest_.front() is still the letter the message needs.
            const text::Unescaped e = text::unescapeOne(rest_);
            if (e.length == 0) {
                return fail(rest_.front() == 'x' ? std::string("\\x needs two hexadecimal digits")
                                                 : std::string("unknown escape \\") + rest_.front());
            }
            out += e.character;
            rest_.remove_prefix(e.length);
        }
        return fail("a quoted text is not closed");
    }

    bool number(std::uint32_t& value) {
        skipSpace();
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') {
            ++n;
        }
        // The digits are counted first, so a sign never reaches from_chars: "-1" gives n == 0.
        // 4294967296 has only digits but does not fit and fails through `ec`.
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
            // A byte must end the line or be followed by a blank. "012" is refused because '2'
            // follows the first pair, so digits run together are never split by guesswork.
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

    // Keeps the first message, the one closest to the cause, and returns false so that a caller
    // can report and leave in one statement.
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

// The lowest byte goes first on any host: 4711 is 0x1267 and gives 67 12 00 00. The dword case of
// appendData undoes this.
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
        // The file leaves out the closing zero, so it is put back here; sz "" becomes one zero
        // byte, not empty data.
        value.data = text + '\0';
    } else if (form == "multi_sz") {
        value.type = 7;
        value.data.clear();
        // Each text gets its own zero and the list one more after the loop: "one" "two" becomes
        // "one\0two\0\0", 9 bytes. With no texts only the final zero remains.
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
        // The general form stores the bytes as they stand and adds no zero, even for the string
        // types.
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

// The path of a key line: the full form names the hive's root first; the short form names a
// level of the key line before it (0 is the root) and the names below that key.
struct SectionPath {
    // `level` has a meaning only when `relative` is set; a full path leaves whatever an earlier
    // line put there. [2\Product\Options] gives level 2 and the names Product and Options.
    bool relative = false;
    std::size_t level = 0;
    std::vector<std::string> names;
};

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits a key line's path; empty string on success.
std::string parseSection(std::string_view inner, std::string_view rootName, SectionPath& out) {
    // parseHive passes the same object for each key line, so names of the line before must go
    // first.
    out.names.clear();
    std::size_t slash = inner.find('\\');
    std::string_view first = inner.substr(0, slash);
    // A first part made of digits alone is taken as a level before it is compared with the root,
    // so a root name must not consist of digits only.
    out.relative = allDigits(first);
    if (out.relative) {
        auto [ptr, ec] = std::from_chars(first.data(), first.data() + first.size(), out.level);
        if (ec != std::errc() || ptr != first.data() + first.size()) {
            return "the key level " + std::string(first) + " is too large";
        }
        if (slash == std::string_view::npos) {
            return "a key line with a level must name a key below it";
        }
    } else if (!sameName(first, rootName)) {
        return "the key path must start with " + std::string(rootName);
    }
    // `slash` is the separator before the next name. For "R\A\B" the turns take "A" and then "B",
    // where no further separator ends the loop. A trailing or doubled backslash yields an empty
    // name, refused below.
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
            // Both digits must lie within this name. In "A%4" the sign is at 1 and the size is 3,
            // so 3 < 3 fails and the escape is refused without reading past the end.
            int hi = i + 2 < raw.size() ? hexDigit(raw[i + 1]) : -1;
            int lo = i + 2 < raw.size() ? hexDigit(raw[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                return "'%' in a key name needs two hexadecimal digits";
            }
            name += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Checked after decoding, so "%5C" is caught as well: a name holding a backslash could not
        // be told from two names in a path.
        if (name.empty() || name.size() > kMaxKeyName || name.find('\\') != std::string::npos) {
            return "a key name must have 1 to 255 bytes and no backslash";
        }
        out.names.push_back(std::move(name));
    }
    return {};
}

// Takes the subtrees apart one key at a time, so that no destructor recurses.
void dismantle(std::map<std::string, std::unique_ptr<Node>, NameLess>& children) {
    // Owns the nodes still to be destroyed. Each one hands its children over before it goes, so
    // the destructor that runs at the end of a turn finds an empty map and has nothing to descend
    // into.
    std::vector<std::unique_ptr<Node>> pending;
    for (auto& entry : children) {
        pending.push_back(std::move(entry.second));
    }
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : node->children) {
            pending.push_back(std::move(entry.second));
        }
        node->children.clear();
    }
}

}  // namespace

// The map's own destructor would destroy child within child, one level of calls per key level;
// emptying it first prevents that.
Node::~Node() {
    dismantle(children);
}

// The pointer leads into values_, so adding or erasing a value of this key may invalidate it.
StoredValue* Node::findValue(std::string_view name) {
    auto it = valueIndex_.find(name);
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

const StoredValue* Node::findValue(std::string_view name) const {
    auto it = valueIndex_.find(name);
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

bool Node::setValue(std::string_view name, std::uint32_t type, std::string_view data,
                    bool* added) {
    if (added != nullptr) {
        *added = false;
    }
    // An existing value keeps its position and the spelling of its first name, even when `name`
    // differs in case.
    if (StoredValue* v = findValue(name)) {
        bool changed = v->type != type || v->data != data;
        v->type = type;
        v->data.assign(data);
        return changed;
    }
    // The size before push_back is the position the new value is about to take, so the index entry
    // has to be made first.
    valueIndex_.emplace(std::string(name), values_.size());
    values_.push_back(StoredValue{std::string(name), type, std::string(data)});
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool Node::eraseValue(std::string_view name) {
    auto it = valueIndex_.find(name);
    if (it == valueIndex_.end()) {
        return false;
    }
    // The position is copied because erasing the index entry invalidates `it`.
    std::size_t at = it->second;
    valueIndex_.erase(it);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
    // Later values moved down by one, and their index entries must follow. Erasing position 1 of
    // three turns the entry for 2 into 1. The cost grows with the number of values in the key.
    for (auto& entry : valueIndex_) {
        if (entry.second > at) {
            --entry.second;
        }
    }
    return true;
}

Node* Node::child(std::string_view name) {
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second.get();
}

Node& Node::ensureChild(std::string_view name, bool* created) {
    auto it = children.find(name);
    if (created != nullptr) {
        *created = it == children.end();
    }
    // An existing child keeps its spelling. Nodes live on the heap behind unique_ptr, so the
    // returned reference survives the adding of siblings; the chain in parseHive relies on that.
    if (it == children.end()) {
        it = children.emplace(std::string(name), std::make_unique<Node>()).first;
    }
    return *it->second;
}

// Starts at path[from]. With nothing left to follow the result is this node itself.
Node* Node::find(const std::vector<std::string>& path, std::size_t from) {
    Node* node = this;
    for (std::size_t i = from; i < path.size() && node != nullptr; ++i) {
        node = node->child(path[i]);
    }
    return node;
}

void Node::clear() {
    values_.clear();
    valueIndex_.clear();
    dismantle(children);
}

std::string serializeHive(const Node& root, std::string_view rootName) {
    std::string out(kHiveSignature);
    out += "\n\n[";
    std::string path(rootName);
    out += path;
    out += "]\n";
    appendValues(out, root);
    // Depth-first in sorted order, without recursion. `path` holds the full path of the
    // innermost key written in the full form.
    struct Frame {
        const Node* node;
        std::map<std::string, std::unique_ptr<Node>, NameLess>::const_iterator next;
        std::size_t pathMark;  // size of `path` before this key's name was added
        bool fullForm;         // this key's line gave its full path
    };
    // The root's line is already written, so its frame starts at the first child. Its pathMark of
    // 0 is never used, as the last frame leaves `path` alone.
    std::vector<Frame> stack{{&root, root.children.begin(), 0, true}};
    std::string name;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->children.end()) {
            // Only a key that added its name to `path` may cut it off again; a short-form key left
            // `path` as it was.
            if (top.fullForm && stack.size() > 1) {
                path.resize(top.pathMark);
            }
            stack.pop_back();
            continue;
        }
        const auto& [childName, child] = *top.next;
        // Advance before push_back, which may move the frames and leave `top` dangling. childName
        // and child refer into the map and stay valid.
        ++top.next;
        // The root alone on the stack gives 0, the same counting as the chain in parseHive.
        const std::size_t parentDepth = stack.size() - 1;
        name.clear();
        appendKeyName(name, childName);
        Frame frame{child.get(), child->children.begin(), path.size(), false};
        out += "\n[";
        // The 1 is for the backslash, and the length counted is that of the escaped path. Below a
        // short-form key all keys are short too, because `path` does not hold their parent.
        if (top.fullForm && path.size() + 1 + name.size() <= kFullPathLimit) {
            path += '\\';
            path += name;
            out += path;
            frame.fullForm = true;
        } else {
            // The level is enough to find the parent: the key line before is the parent's own or
            // one below it, so the reader's chain still holds the parent at this index.
            out += std::to_string(parentDepth);
            out += '\\';
            out += name;
        }
        out += "]\n";
        appendValues(out, *child);
        stack.push_back(frame);
    }
    return out;
}

std::string checkLimits(const Node& root, const HiveLimits& limits) {
    std::size_t keys = 0;
    // The loop counts the values of children as it meets them, so the root's are counted up front.
    std::size_t values = root.values().size();
    std::vector<std::pair<const Node*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        // The root has depth 0, so a key exactly maxDepth levels down still passes.
        if (depth > limits.maxDepth) {
            return "keys are nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        }
        for (const auto& entry : node->children) {
            ++keys;
            values += entry.second->values().size();
            pending.emplace_back(entry.second.get(), depth + 1);
        }
        if (keys > limits.maxKeys) {
            return "the hive would hold more than " + std::to_string(limits.maxKeys) + " keys";
        }
        if (values > limits.maxValues) {
            return "the hive would hold more than " + std::to_string(limits.maxValues) +
                   " values";
        }
    }
    return {};
}

std::uint64_t parseCount() {
    return g_parses.load();
}

std::string parseHive(std::string_view text, std::string_view rootName, Node& root,
                      const HiveLimits& limits) {
    g_parses.fetch_add(1);
    // Cleared before the first check, so a failure by size leaves an empty tree as well.
    root.clear();
    if (text.size() > limits.maxBytes) {
        return "line 1: the file is larger than " + std::to_string(limits.maxBytes) + " bytes";
    }
    // The keys of the last key line, from the root down: what a short key line refers to.
    std::vector<Node*> chain;
    // chain[n] is the key n levels below the root, and the chain is empty until the first key
    // line. The counters rise only for new entries, so naming a key or value again costs nothing.
    std::size_t keys = 0;
    std::size_t values = 0;
    std::size_t lineNumber = 0;
    SectionPath section;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; then everything left is taken, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // A failure drops all that was read, so the caller gets a whole hive or an empty one. The
        // pointers in `chain` dangle afterwards, so each use must return at once.
        auto failure = [&](const std::string& what) {
            root.clear();
            return "line " + std::to_string(lineNumber) + ": " + what;
        };
        if (lineNumber == 1) {
            // Compared before trimming: apart from a carriage return at the end, the first line
            // must match byte for byte.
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
            std::string error = parseSection(line.substr(1, line.size() - 2), rootName, section);
            if (!error.empty()) {
                return failure(error);
            }
            if (!section.relative) {
                chain.assign(1, &root);
            } else if (chain.empty() || section.level >= chain.size()) {
                return failure("the key line before has no level " +
                               std::to_string(section.level));
            } else {
                // Keeps the levels 0 to section.level. After a key four levels deep the chain has
                // 5 entries, and level 1 cuts it to the root and its child.
                chain.resize(section.level + 1);
            }
            for (const std::string& name : section.names) {
                // The chain's size is the depth the next key would get, as the root takes one
                // entry. With 512 allowed, a size of 513 is refused before the key is made.
                if (chain.size() > limits.maxDepth) {
                    return failure("keys are nested deeper than " +
                                   std::to_string(limits.maxDepth) + " levels");
                }
                bool created = false;
                chain.push_back(&chain.back()->ensureChild(name, &created));
                if (created && ++keys > limits.maxKeys) {
                    return failure("the hive holds more than " + std::to_string(limits.maxKeys) +
                                   " keys");
                }
            }
            continue;
        }
        if (chain.empty()) {
            return failure("a value before the first key line");
        }
        LineParser p(line);
        StoredValue value;
        if (!p.quoted(value.name) || !p.take('=') || !parseData(p, value)) {
            // take('=') is the one step that fails without a message, so an empty error means the
            // '=' was missing.
            return failure(p.error().empty() ? "'=' was expected after the value name" : p.error());
        }
        if (value.name.size() > kMaxValueName) {
            return failure("a value name is longer than 16383 bytes");
        }
        bool added = false;
        // A name already present in this key is overwritten, so the last line wins and the count
        // stays.
        chain.back()->setValue(value.name, value.type, value.data, &added);
        if (added && ++values > limits.maxValues) {
            return failure("the hive holds more than " + std::to_string(limits.maxValues) +
                           " values");
        }
    }
    // Empty text never enters the loop, so the missing signature is reported here.
    if (lineNumber == 0) {
        return "line 1: the file is empty";
    }
    return {};
}

}  // namespace platform::registry::detail
