/*
 * Reads and writes the text parts of HTTP messages: where a header ends, its fields and numbers,
 * and chunked framing. HeaderEndScanner remembers how far it looked, so a growing buffer is
 * scanned once, while FindHeaderEnd and HasBlankLine start afresh on each call. Both token
 * splitters share ForEachToken. ChunkedDecoder::Feed moves from size line to data and back until a
 * zero size leads to the trailers; its state lasts between calls, so input may be cut at any byte.
 * Numbers that would overflow are refused instead of wrapping.
 */
#include "proxyengine/http_text.h"

#include <algorithm>
#include <limits>

#include "platform/text.h"

namespace proxyengine {
namespace {

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = platform::text::lower(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

// Returns the offset just past the blank line, or npos until it has arrived. Between calls the
// buffer may only grow at its end; a caller that removes bytes from the front has to call Reset,
// as a shrunken buffer is noticed here only when it is shorter than the part already scanned.
std::size_t HeaderEndScanner::Find(std::string_view bytes) {
    if (scanned_ > bytes.size()) {
        Reset();
    }
    for (std::size_t i = scanned_; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\n') {
            // Two LFs with nothing but CRs between them end the header, so bare LF line ends work
            // too. For "a: b\r\n\r\n" the second LF is at index 7 and the result is 8.
            if (++lineEnds_ > 1) {
                Reset();
                return i + 1;
            }
        } else if (c != '\r') {
            lineEnds_ = 0;
        }
    }
    scanned_ = bytes.size();
    return std::string_view::npos;
}

std::size_t FindHeaderEnd(std::string_view bytes) {
    return HeaderEndScanner().Find(bytes);
}

void ReleaseIfLarge(std::string& buffer, std::size_t keep) {
    // Only an empty buffer is replaced, so no content is lost. The swap is needed because clear()
    // would keep the storage.
    if (buffer.empty() && buffer.capacity() > keep) {
        std::string().swap(buffer);
    }
}

bool HasBlankLine(std::string_view bytes) {
    return FindHeaderEnd(bytes) != std::string_view::npos;
}

namespace {

// Calls `take` with every non-empty piece of the text (up to its first NUL or LF) between
// delimiter characters; returns their number.
template <class Take>
int ForEachToken(std::string_view text, std::string_view delimiters, Take take) {
    // The length is given explicitly because the literal begins with a NUL, at which a plain C
    // string would end.
    std::size_t stop = text.find_first_of(std::string_view("\0\n", 2));
    if (stop != std::string_view::npos) {
        text = text.substr(0, stop);
    }
    int count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t cut = text.find_first_of(delimiters, start);
        if (cut == std::string_view::npos) {
            cut = text.size();
        }
        // Neighbouring delimiters yield no empty piece: "a  b" split at blanks gives two tokens,
        // numbered 0 and 1.
        if (cut > start) {
            take(count++, text.substr(start, cut - start));
        }
        start = cut + 1;
    }
    return count;
}

}  // namespace

int SplitTokens(std::string_view text, std::string_view delimiters,
                std::vector<std::string>& tokens) {
    tokens.clear();
    return ForEachToken(text, delimiters,
                        [&tokens](int, std::string_view piece) { tokens.emplace_back(piece); });
}

// The views point into `text` and live no longer than it does. The result counts pieces that found
// no slot as well, so four tokens for three slots return 4, which lets ParseInto refuse a line
// with too many.
int SplitTokenViews(std::string_view text, std::string_view delimiters,
                    std::span<std::string_view> tokens) {
    return ForEachToken(text, delimiters, [&tokens](int i, std::string_view piece) {
        if (static_cast<std::size_t>(i) < tokens.size()) {
            tokens[static_cast<std::size_t>(i)] = piece;
        }
    });
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    JoinLines(lines, text);
    return text;
}

// No separator is added: the lines bring their own line ends, as SplitHeader leaves them.
void JoinLines(const std::vector<std::string>& lines, std::string& text) {
    text.clear();
    for (const auto& line : lines) {
        text += line;
    }
}

// The returned view points into `into` and is good only until that string changes.
std::string_view LowerInto(std::string& into, std::string_view text) {
    into.assign(text);
    std::transform(into.begin(), into.end(), into.begin(), platform::text::lower<char>);
    return into;
}

// Whatever line ends the text had, it leaves with exactly one CRLF and an empty line.
void TerminateHeader(std::string& text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    text += "\r\n\r\n";
}

bool IsBodilessMethod(std::string_view requestLine) {
    const std::string head = platform::text::toUpper(requestLine.substr(0, 9));
    for (const char* method : {"GET", "HEAD", "PUT", "DELETE"}) {
        if (head.find(method) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Both sides must already be lower case. Blanks before the colon are accepted, so "content-length
// : 5" matches, while "content-length-x: 5" does not.
bool IsField(std::string_view loweredLine, std::string_view name) {
    if (loweredLine.substr(0, name.size()) != name) {
        return false;
    }
    std::size_t i = name.size();
    while (i < loweredLine.size() && IsBlankByte(loweredLine[i])) {
        ++i;
    }
    return i < loweredLine.size() && loweredLine[i] == ':';
}

std::string_view FieldValue(std::string_view line) {
    // The first colon separates, so later ones stay in the value: "Host: a:80" gives "a:80".
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && IsBlankByte(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() &&
           (IsBlankByte(value.back()) || value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
    }
    return value;
}

// Only digits are accepted between the outer blanks, so a sign, a list or an empty value gives
// nullopt, which callers can tell from a valid 0.
std::optional<std::int64_t> ParseContentLength(std::string_view value) {
    while (!value.empty() && IsBlankByte(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() &&
           (IsBlankByte(value.back()) || value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t result = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. 9223372036854775807 still
        // passes; with a last digit of 8 the bound drops by one and the number is refused.
        if (result > (kMax - digit) / 10) {
            return std::nullopt;
        }
        result = result * 10 + digit;
    }
    return result;
}

std::optional<std::uint64_t> ReadChunkSize(std::string_view line) {
    std::uint64_t size = 0;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        int digit = HexValue(line[i]);
        if (digit < 0) {
            break;
        }
        // Another shift by four bits would push the top digit out. Leading zeros do not count
        // against this.
        if (size > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
            return std::nullopt;
        }
        size = (size << 4) | static_cast<std::uint64_t>(digit);
    }
    // A line without a leading hex digit has no size. "1A;x" reads as 1 * 16 + 10 = 26, and "1g"
    // is refused below.
    if (i == 0) {
        return std::nullopt;
    }
    // After the digits only extensions, blanks and the line end may follow.
    if (i < line.size()) {
        char next = line[i];
        if (next != ';' && next != '\r' && next != '\n' && !IsBlankByte(next)) {
            return std::nullopt;
        }
    }
    return size;
}

std::string ChunkSizeLine(std::uint64_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line;
    // Digits come out lowest first and are put in front; the test for an empty line makes 0 come
    // out as "0".
    for (std::uint64_t n = size; n > 0 || line.empty(); n >>= 4) {
        line.insert(line.begin(), kDigits[n & 0xf]);
    }
    return line + "\r\n";
}

// Empty data produces "0\r\n\r\n", which a receiver takes as the end of the body.
std::string FormatChunk(std::string_view data) {
    std::string chunk = ChunkSizeLine(data.size());
    chunk.reserve(chunk.size() + data.size() + 2);
    chunk.append(data).append("\r\n");
    return chunk;
}

// Changes the first matching line only; a header without the field is left as it is.
void FixContentLength(std::vector<std::string>& lines, std::uint64_t size) {
    for (auto& line : lines) {
        if (IsField(platform::text::toLower(line), "content-length")) {
            line = "Content-Length: " + std::to_string(size) + "\n";
            return;
        }
    }
}

bool ChunkedDecoder::EndSizeLine() {
    auto size = ReadChunkSize(line_);
    // The sum of all chunk sizes is bounded as well, so bodySize_ cannot wrap.
    if (!size || *size > std::numeric_limits<std::uint64_t>::max() - bodySize_) {
        return false;
    }
    if (*size == 0) {
        // The last chunk: its line is kept with the trailers until the body ends, so that
        // a broken trailer section can still be passed on as it came.
        line_ += '\n';
        trailerLineStart_ = line_.size();
        state_ = State::Trailer;
    } else {
        line_.clear();
        bodySize_ += *size;
        remaining_ = *size;
        state_ = State::Data;
    }
    return true;
}

// Returns how many bytes were consumed. After Done the rest of the input belongs to the next
// message; on failure the offending byte is not counted. For "5\r\nhello\r\n0\r\n\r\n" the result
// is 15 and `data` gains "hello".
std::size_t ChunkedDecoder::Feed(std::string_view input, std::string* data) {
    std::size_t used = 0;
    while (used < input.size() && status_ == Status::InProgress) {
        if (state_ == State::Data) {
            std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input.size() - used));
            // Without `data` the body is only measured, which is how RequestBody::Take uses it.
            if (data != nullptr) {
                data->append(input.substr(used, take));
            }
            used += take;
            remaining_ -= take;
            if (remaining_ == 0) {
                state_ = State::Size;
            }
            continue;
        }
        char c = input[used];
        if (state_ == State::Size) {
            // This also swallows the CRLF that closes each chunk's data, as line_ is empty by
            // then.
            if (line_.empty() && static_cast<unsigned char>(c) <= 32) {
                // Line ends and blanks between chunks are passed over.
                if (c == '\0') {
                    status_ = Status::Failed;
                    break;
                }
                ++used;
                continue;
            }
            if (c == '\n') {
                if (!EndSizeLine()) {
                    status_ = Status::Failed;
                    break;
                }
                ++used;
                continue;
            }
            // Bounds what a peer can make line_ hold when it sends no line end.
            if (line_.size() >= kMaxLineBytes) {
                status_ = Status::Failed;
                break;
            }
            line_ += c;
            ++used;
            continue;
        }
        // Trailer lines after the last chunk, up to an empty line; they are dropped.
        if (line_.size() >= kMaxTrailerBytes) {
            status_ = Status::Failed;
            break;
        }
        line_ += c;
        ++used;
        if (c == '\n') {
            // line_ still begins with the last chunk's own line, so only the part from
            // trailerLineStart_ on is compared.
            std::string_view line = std::string_view(line_).substr(trailerLineStart_);
            if (line == "\n" || line == "\r\n") {
                line_.clear();
                status_ = Status::Done;
            } else {
                trailerLineStart_ = line_.size();
            }
        }
    }
    return used;
}

}  // namespace proxyengine
