// What a hook sees of the connection that calls it: the request under way, its header lines,
// the settings snapshot, the program's own data for this connection, and the means to answer
// the browser itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/diagnostics.h"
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
    virtual const std::string& Host() const = 0;
    virtual int Port() const = 0;
    virtual const std::string& Method() const = 0;
    // The request line as the browser sent it, with its line end.
    virtual const std::string& RequestLine() const = 0;
    // A CONNECT request.
    virtual bool Tunnel() const = 0;
    // The request header, one element per line with its own line end; the first is the
    // request line (rewritten to origin form for a direct request). Hooks may remove lines.
    virtual std::vector<std::string>& RequestHeaderLines() = 0;
    // Whether the current request goes to an upstream proxy (known after GetUpstreamProxy).
    virtual bool ViaUpstream() const = 0;
    virtual const ProxySettings& Settings() const = 0;
    virtual ProxyEngine& Engine() const = 0;
    // The program's data for this connection; null when its hooks make none.
    virtual ConnectionData* Data() const = 0;
    // Sends `reply` to the browser and closes the connection's sockets (a block reply).
    virtual void ReplyAndClose(std::string_view reply) = 0;
    // Passes a trace to the engine's diagnostics.
    virtual void Trace(TraceLevel level, const std::string& text, std::string_view data = {}) = 0;

  protected:
    ~ProxyExchange() = default;
};

}  // namespace proxyengine
