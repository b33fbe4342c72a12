// Text functions of request and response parsing, the engine's fixed replies, and the
// chunked transfer decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace proxyengine {

// The content flags of a response.
using ContentClass = std::uint16_t;
inline constexpr ContentClass CONTENT_HTML = 1;        // HTML, or no Content-Type at all
inline constexpr ContentClass CONTENT_SCRIPT = 2;      // JavaScript
inline constexpr ContentClass CONTENT_OTHER = 4;       // relayed unchanged as it arrives
inline constexpr ContentClass CONTENT_FILTERABLE = 8;  // held back whole and filtered

// The engine's own replies.
inline constexpr std::string_view kInvalidHeaderReply =
    "HTTP/1.0 400 Invalid header received from browser\n\n";
inline constexpr std::string_view kTunnelOpenedReply =
    "HTTP/1.0 200 Connection established\r\nProxy-agent: RQ-Proxy/1.0\r\n\r\n";
inline constexpr std::string_view kConnectFailedReply =
    "HTTP/1.0 404 Error connecting to site\r\nPragma: no-cache\r\nContent-Type: "
    "text/html\r\n<html>\r\n<head>\r\nSite does not exist.\r\n</head></html>\r\n\r\n";

// Offset just past the blank line that ends a header (two LFs with nothing but CRs between
// them), or npos when the bytes hold no end of header yet.
std::size_t FindHeaderEnd(std::string_view bytes);
// Whether the bytes hold the end of a header.
bool HasBlankLine(std::string_view bytes);

// FindHeaderEnd for a header that arrives in pieces: each call looks only at the bytes added
// since the last one, so a header trickled in byte by byte costs one pass in all. The bytes
// handed in must be those of the last call with more appended; once the front is taken (or
// the end was found), Reset.
class HeaderEndScanner {
  public:
    std::size_t Find(std::string_view bytes);
    void Reset() {
        scanned_ = 0;
        lineEnds_ = 0;
    }

  private:
    std::size_t scanned_ = 0;
    // Line ends (with nothing but CRs between them) at the end of the bytes scanned.
    int lineEnds_ = 0;
};

// Gives a buffer's storage back once it is empty and grew past `keep` bytes, so a connection
// that once held a large body does not keep its room while idle.
void ReleaseIfLarge(std::string& buffer, std::size_t keep = 64 * 1024);

// Cuts the text (up to its first NUL or LF) at every delimiter character; the non-empty
// pieces go to `tokens`. Returns their number.
int SplitTokens(std::string_view text, std::string_view delimiters,
                std::vector<std::string>& tokens);
// As SplitTokens, as views of `text`: the first pieces fill `tokens`; all are counted.
int SplitTokenViews(std::string_view text, std::string_view delimiters,
                    std::span<std::string_view> tokens);
std::string JoinLines(const std::vector<std::string>& lines);
// The lines one after another in `text`, which keeps its storage for the next header.
void JoinLines(const std::vector<std::string>& lines, std::string& text);
// `text` lower-cased in `into`, whose storage is reused from call to call; the result views
// `into`.
std::string_view LowerInto(std::string& into, std::string_view text);
// Removes every CR and LF at the end, then appends CR LF CR LF.
void TerminateHeader(std::string& text);
// Whether the request line names GET, HEAD, PUT or DELETE in its first nine characters.
bool IsBodilessMethod(std::string_view requestLine);

// Whether a lower-cased header line is the field `name` (lower case): the name at the start
// of the line, then optional blanks and a colon.
bool IsField(std::string_view loweredLine, std::string_view name);
// The value of a header line: what follows its first colon, without surrounding blanks and
// line end.
std::string_view FieldValue(std::string_view line);

// A Content-Length value: decimal digits only (blanks around allowed), at most 2^63 - 1.
std::optional<std::int64_t> ParseContentLength(std::string_view value);
// The size on a chunk-size line: hexadecimal digits, then optional extensions; nullopt when
// there are no digits or the size does not fit in 64 bits.
std::optional<std::uint64_t> ReadChunkSize(std::string_view line);

// One chunk of chunked framing: the size in hexadecimal, CR LF, the data, CR LF.
std::string FormatChunk(std::string_view data);
// The line that starts a chunk of `size` bytes: the size in hexadecimal, CR LF.
std::string ChunkSizeLine(std::uint64_t size);

// Replaces the first Content-Length line by "Content-Length: <size>\n"; no line, no change.
void FixContentLength(std::vector<std::string>& lines, std::uint64_t size);

// Follows a chunked body as it arrives: chunk-size lines, chunk data, the last chunk and
// its trailers (which are read and dropped). Bytes handed in are consumed as far as they
// belong to the body; what follows the body's end is left to the caller.
class ChunkedDecoder {
  public:
    enum class Status { InProgress, Done, Failed };

    // Consumes bytes from the front of `input`; chunk data goes to `data` when not null.
    // Returns how many bytes were consumed. On failure the offending byte is not consumed.
    std::size_t Feed(std::string_view input, std::string* data);
    Status GetStatus() const { return status_; }
    // The last chunk has been seen (only trailers may follow).
    bool LastChunkSeen() const { return state_ == State::Trailer || status_ == Status::Done; }
    // Sum of the chunk sizes so far.
    std::uint64_t BodySize() const { return bodySize_; }
    // Bytes consumed but not yet complete: a chunk-size line, or the last chunk's line with
    // the trailers so far (to pass on unchanged after a failure).
    const std::string& PendingLine() const { return line_; }
    void Reset() { *this = ChunkedDecoder(); }

    static constexpr std::size_t kMaxLineBytes = 4096;
    // Limit of the last chunk's line and the trailers together.
    static constexpr std::size_t kMaxTrailerBytes = 64 * 1024;

  private:
    enum class State { Size, Data, Trailer };
    bool EndSizeLine();
    State state_ = State::Size;
    Status status_ = Status::InProgress;
    std::string line_;
    std::uint64_t remaining_ = 0;
    std::uint64_t bodySize_ = 0;
    std::size_t trailerLineStart_ = 0;
};

}  // namespace proxyengine
