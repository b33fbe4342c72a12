// Request header processing: splitting, the request line and the request body's framing.
#include "proxyengine/request_codec.h"

#include <algorithm>

#include "platform/text.h"

namespace proxyengine {

namespace {

std::optional<int> ParsePort(std::string_view text) {
    // Five digits at most keep the sum within 99999, far from overflow. "00080" gives 80, while
    // "0" and "65536" fail the range test below.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

// Moves one complete header out of the buffer and leaves what follows it, such as body bytes, at
// the front. Without a complete header the buffer is untouched and `lines` is emptied.
bool SplitHeader(std::string& buffer, std::vector<std::string>& lines, bool dropGzipOffers) {
    const std::size_t end = FindHeaderEnd(buffer);
    if (end == std::string::npos) {
        lines.clear();
        return false;
    }
    // The strings already in `lines` take the new lines, so that a connection's headers
    // after its first cost no allocation.
    thread_local std::string lowered;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < end) {
        // An LF is always found: `end` lies just past one, and `start` is still before `end`.
        std::size_t lf = buffer.find('\n', start);
        std::size_t next = lf + 1;
        // The line that is followed by the blank line carries it.
        std::size_t probe = next;
        while (probe < end && buffer[probe] == '\r') {
            ++probe;
        }
        // For "A\r\nB\r\n\r\n" the lines are "A\r\n" and "B\r\n\r\n", so joining them again
        // restores the same bytes.
        if (probe < end && buffer[probe] == '\n' && probe + 1 == end) {
            next = end;
        }
        std::string_view line(buffer.data() + start, next - start);
        bool dropped = false;
        if (dropGzipOffers) {
            const std::string_view low = LowerInto(lowered, line);
            // The whole line goes, including any other codings it offers beside gzip.
            dropped = low.find("accept-encoding:") != std::string_view::npos &&
                      low.find("gzip") != std::string_view::npos;
        }
        if (!dropped) {
            if (count < lines.size()) {
                lines[count].assign(line);
            } else {
                lines.emplace_back(line);
            }
            ++count;
        }
        start = next;
    }
    // Cuts off strings left from an earlier header that had more lines.
    lines.resize(count);
    // Comes last because the line views above point into this buffer.
    buffer.erase(0, end);
    return true;
}

std::optional<RequestTarget> ParseRequestLine(std::string_view line) {
    RequestTarget target;
    if (!ParseRequestLine(line, target)) {
        return std::nullopt;
    }
    return target;
}

namespace {

// What a target held goes; its strings keep their storage.
void ClearTarget(RequestTarget& target) {
    target.method.clear();
    target.url.clear();
    target.version.clear();
    target.hostPort.clear();
    target.path.clear();
    target.host.clear();
    // Stands when the target names no port, for tunnels as well.
    target.port = 80;
    target.tunnel = false;
}

// May leave `target` half filled when it returns false; ParseRequestLine clears it then.
bool ParseInto(std::string_view line, RequestTarget& target) {
    std::string_view tokens[3];
    if (SplitTokenViews(line, " \r\n", tokens) != 3) {
        return false;
    }
    target.method.assign(tokens[0]);
    target.version.assign(tokens[2]);
    if (platform::text::equalNoCase(target.method, "connect")) {
        target.tunnel = true;
        target.hostPort.assign(tokens[1]);
    } else {
        std::string_view url = tokens[1];
        // Only absolute "http://" URLs can be served: an origin-form path names no host, and
        // an "https://" URL would have to be fetched encrypted.
        if (!platform::text::startsWithNoCase(url, "http://")) {
            return false;
        }
        url.remove_prefix(7);
        std::size_t slash = url.find('/');
        // A URL with no slash after the host is refused, so `path` is never empty for a request
        // that is not a tunnel.
        if (slash == std::string_view::npos) {
            return false;
        }
        target.path.assign(url.substr(slash));
        target.hostPort.assign(url.substr(0, slash));
        target.url.assign(url);
    }
    // Must be tested before splitting, which skips empty pieces: ":80" would otherwise yield a
    // host named "80".
    if (target.hostPort.empty() || target.hostPort.front() == ':') {
        return false;
    }
    std::string_view parts[2];
    const int count = SplitTokenViews(target.hostPort, ":", parts);
    // "a:b:c" counts 3 and is refused; "host:" counts 1 and keeps port 80.
    if (count < 1 || count > 2) {
        return false;
    }
    if (count == 2) {
        auto parsed = ParsePort(parts[1]);
        if (!parsed) {
            return false;
        }
        target.port = *parsed;
    }
    target.host.assign(parts[0]);
    return true;
}

}  // namespace

bool ParseRequestLine(std::string_view line, RequestTarget& target) {
    ClearTarget(target);
    if (!ParseInto(line, target)) {
        ClearTarget(target);
        return false;
    }
    return true;
}

std::string OriginFormLine(const RequestTarget& target) {
    std::string line;
    OriginFormLine(target, line);
    return line;
}

void OriginFormLine(const RequestTarget& target, std::string& line) {
    line.assign(target.method).append(" ").append(target.path).append(" ");
    line.append(target.version).append("\r\n");
}

// Decides from the header how the end of the body will be found. False means the header gives no
// single answer, and the caller must not forward the request; kind_ is still None then, so nothing
// of an earlier body remains.
bool RequestBody::Start(const std::vector<std::string>& headerLines, std::string_view requestLine,
                        bool tunnel) {
    kind_ = Kind::None;
    remaining_ = 0;
    chunks_.Reset();
    std::optional<std::int64_t> length;
    bool chunkedBody = false;
    thread_local std::string scratch;
    for (const auto& line : headerLines) {
        const std::string_view lowered = LowerInto(scratch, line);
        if (IsField(lowered, "content-length")) {
            auto value = ParseContentLength(FieldValue(line));
            // Repeated lengths are accepted only when they agree: 5 and 5 pass, 5 and 6 do not.
            if (!value || (length && *length != *value)) {
                return false;
            }
            length = value;
        } else if (IsField(lowered, "transfer-encoding") &&
                   lowered.find("chunked") != std::string_view::npos) {
            chunkedBody = true;
        }
    }
    // Comes after the loop, so a malformed or contradictory length is refused for a tunnel too.
    if (tunnel) {
        kind_ = Kind::Untracked;
        return true;
    }
    if (chunkedBody && length) {
        // Two answers to where the body ends: a site could read it the other way.
        return false;
    }
    if (chunkedBody) {
        kind_ = Kind::Chunked;
    } else if (length) {
        // A length of 0 leaves kind_ at None, so the next bytes already belong to another request.
        if (*length > 0) {
            kind_ = Kind::Length;
            remaining_ = static_cast<std::uint64_t>(*length);
        }
    } else if (!IsBodilessMethod(requestLine)) {
        kind_ = Kind::Untracked;
    }
    return true;
}

// Returns how many leading bytes belong to the body and advances past them, so each byte must be
// offered only once. With 10 remaining, inputs of 4 and then 8 bytes return 4 and 6; the last 2
// start the next request.
std::size_t RequestBody::Take(std::string_view bytes) {
    std::size_t take = 0;
    switch (kind_) {
        case Kind::None:
            return 0;
        case Kind::Untracked:
            return bytes.size();
        case Kind::Length:
            take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
            remaining_ -= take;
            if (remaining_ == 0) {
                kind_ = Kind::None;
            }
            return take;
        case Kind::Chunked:
            // The decoder only finds the end here; the chunk framing is counted in and goes to the
            // site unchanged.
            take = chunks_.Feed(bytes, nullptr);
            if (chunks_.GetStatus() == ChunkedDecoder::Status::Done) {
                kind_ = Kind::None;
            } else if (chunks_.GetStatus() == ChunkedDecoder::Status::Failed) {
                // The body's end cannot be found: pass the rest on as it comes.
                kind_ = Kind::Untracked;
                take = bytes.size();
            }
            return take;
    }
    return take;
}

}  // namespace proxyengine
