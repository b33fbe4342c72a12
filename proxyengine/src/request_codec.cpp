// Request header processing: splitting, the request line and the request body's framing.
#include "proxyengine/request_codec.h"

#include <algorithm>

#include "platform/text.h"

namespace proxyengine {

namespace {

std::optional<int> ParsePort(std::string_view text) {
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

bool SplitHeader(std::string& buffer, std::vector<std::string>& lines, bool dropGzipOffers) {
    lines.clear();
    const std::size_t end = FindHeaderEnd(buffer);
    if (end == std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start < end) {
        std::size_t lf = buffer.find('\n', start);
        std::size_t next = lf + 1;
        // The line that is followed by the blank line carries it.
        std::size_t probe = next;
        while (probe < end && buffer[probe] == '\r') {
            ++probe;
        }
        if (probe < end && buffer[probe] == '\n' && probe + 1 == end) {
            next = end;
        }
        std::string_view line(buffer.data() + start, next - start);
        bool dropped = false;
        if (dropGzipOffers) {
            std::string lowered = platform::text::toLower(line);
            dropped = lowered.find("accept-encoding:") != std::string::npos &&
                      lowered.find("gzip") != std::string::npos;
        }
        if (!dropped) {
            lines.emplace_back(line);
        }
        start = next;
    }
    buffer.erase(0, end);
    return true;
}

std::optional<RequestTarget> ParseRequestLine(std::string_view line) {
    std::vector<std::string> tokens;
    if (SplitTokens(line, " \r\n", tokens) != 3) {
        return std::nullopt;
    }
    RequestTarget target;
    target.method = tokens[0];
    target.version = tokens[2];
    if (platform::text::equalNoCase(target.method, "connect")) {
        target.tunnel = true;
        target.hostPort = tokens[1];
    } else {
        std::string url = tokens[1];
        // Only absolute "http://" URLs can be served: an origin-form path names no host, and
        // an "https://" URL would have to be fetched encrypted.
        if (!platform::text::startsWithNoCase(url, "http://")) {
            return std::nullopt;
        }
        url.erase(0, 7);
        std::size_t slash = url.find('/');
        if (slash == std::string::npos) {
            return std::nullopt;
        }
        target.path = url.substr(slash);
        target.hostPort = url.substr(0, slash);
        target.url = std::move(url);
    }
    if (target.hostPort.empty() || target.hostPort.front() == ':') {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    SplitTokens(target.hostPort, ":", parts);
    if (parts.empty() || parts.size() > 2) {
        return std::nullopt;
    }
    if (parts.size() == 2) {
        auto parsed = ParsePort(parts[1]);
        if (!parsed) {
            return std::nullopt;
        }
        target.port = *parsed;
    }
    target.host = parts[0];
    return target;
}

std::string OriginFormLine(const RequestTarget& target) {
    return target.method + " " + target.path + " " + target.version + "\r\n";
}

bool RequestBody::Start(const std::vector<std::string>& headerLines, std::string_view requestLine,
                        bool tunnel) {
    kind_ = Kind::None;
    remaining_ = 0;
    chunks_.Reset();
    std::optional<std::int64_t> length;
    bool chunkedBody = false;
    for (const auto& line : headerLines) {
        std::string lowered = platform::text::toLower(line);
        if (IsField(lowered, "content-length")) {
            auto value = ParseContentLength(FieldValue(line));
            if (!value || (length && *length != *value)) {
                return false;
            }
            length = value;
        } else if (IsField(lowered, "transfer-encoding") &&
                   lowered.find("chunked") != std::string::npos) {
            chunkedBody = true;
        }
    }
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
        if (*length > 0) {
            kind_ = Kind::Length;
            remaining_ = static_cast<std::uint64_t>(*length);
        }
    } else if (!IsBodilessMethod(requestLine)) {
        kind_ = Kind::Untracked;
    }
    return true;
}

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
