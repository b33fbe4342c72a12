// What a hook sees of the connection that calls it: the request under way, its header lines,
// the settings snapshot, the program's own data for this connection, and the means to answer
// the browser itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/settings.h"

namespace proxyengine {

class ProxyEngine;

// Data a program keeps for each connection (made by ProxyHooks::NewConnectionData). It lives
// as long as the connection and is destroyed before the connection counts as ended.
class ConnectionData {
  public:
    virtual ~ConnectionData() = default;
};

class ProxyExchange {
  public:
    // The request's host name or dotted address, and the port it names.
    virtual const std::string& host() const = 0;
    virtual int port() const = 0;
    virtual const std::string& method() const = 0;
    // The request line as the browser sent it, with its line end.
    virtual const std::string& requestLine() const = 0;
    // A CONNECT request.
    virtual bool tunnel() const = 0;
    // The request header, one element per line with its own line end; the first is the
    // request line (rewritten to origin form for a direct request). Hooks may remove lines.
    virtual std::vector<std::string>& requestHeaderLines() = 0;
    // Whether the current request goes to an upstream proxy (known after GetUpstreamProxy).
    virtual bool viaUpstream() const = 0;
    virtual const ProxySettings& settings() const = 0;
    virtual ProxyEngine& engine() const = 0;
    // The program's data for this connection; null when its hooks make none.
    virtual ConnectionData* data() const = 0;
    // Sends `reply` to the browser and closes the connection's sockets (a block reply).
    virtual void ReplyAndClose(std::string_view reply) = 0;
    virtual void Trace(int level, const std::string& text, std::string_view data = {}) = 0;

  protected:
    ~ProxyExchange() = default;
};

}  // namespace proxyengine
