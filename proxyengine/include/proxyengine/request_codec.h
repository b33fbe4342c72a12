// Request header processing on bytes: splitting a header into lines, the request line, the
// request line in origin form, and where a request body ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/http_text.h"

namespace proxyengine {

// Moves one complete header from the front of `buffer` into `lines`, one element per line
// with its own line end (the last also carries the blank line). With `dropGzipOffers`,
// "Accept-Encoding" lines that offer gzip are left out. False (and nothing taken) while the
// buffer holds no complete header.
bool SplitHeader(std::string& buffer, std::vector<std::string>& lines, bool dropGzipOffers);

// What a request line names.
struct RequestTarget {
    std::string method;
    // The URL without its scheme (empty for CONNECT).
    std::string url;
    std::string version;
    // The authority of the URL, or the CONNECT target.
    std::string hostPort;
    // From the first "/" after the authority to the end of the URL.
    std::string path;
    std::string host;
    int port = 80;
    bool tunnel = false;
};

// Parses a request line; nothing when the request cannot be served (not three tokens, not
// an absolute "http://" URL or CONNECT target, no host, a bad port).
std::optional<RequestTarget> ParseRequestLine(std::string_view line);
// As above, into `target`, whose strings keep their storage; false (and `target` as a
// default one) when the request cannot be served.
bool ParseRequestLine(std::string_view line, RequestTarget& target);

// The request line in origin form: method, path and version, ended by CR LF.
std::string OriginFormLine(const RequestTarget& target);
void OriginFormLine(const RequestTarget& target, std::string& line);

// Follows the body of one request as the browser sends it.
class RequestBody {
  public:
    enum class Kind {
        None,       // no body, or all of it has been taken
        Length,     // Content-Length bytes
        Chunked,    // chunked framing, followed to its last chunk
        Untracked,  // no length given: everything goes on until the site answers
    };

    // Reads the body's framing from the request header. False when the header gives two
    // answers (two different lengths, or a length and chunked framing) or a bad length.
    // A tunnel has no framing: everything after its header is untracked.
    bool Start(const std::vector<std::string>& headerLines, std::string_view requestLine,
               bool tunnel);
    // How many bytes at the front of `bytes` belong to the body; the rest is the next request.
    std::size_t Take(std::string_view bytes);
    Kind GetKind() const { return kind_; }
    bool Pending() const { return kind_ != Kind::None; }

  private:
    Kind kind_ = Kind::None;
    std::uint64_t remaining_ = 0;
    ChunkedDecoder chunks_;
};

}  // namespace proxyengine
