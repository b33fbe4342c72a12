// The engine's tunables and the behaviour settings a program gives its engine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace proxyengine {

// The engine's tunables. A program may fill them from its settings file (the defaults here
// are the settings reader's defaults for a missing key) or fix them. Connections read one
// snapshot of them per request. The popup-guard and sound switches are the body filter's
// (BodyFilterOptions).
struct ProxySettings {
    int PopupPort = 0;
    // 1: connection buffers sized from the listen socket's default buffer sizes and socket
    // buffer options left alone; 0: BufferSize used for both.
    int UseDefaultBufferSizes = 1;
    int BufferSize = 8192;
    // 1: no time-out on a connection's wait for data; 0: ConnectionTimeOut seconds.
    int UseDefaultTimeOut = 1;
    int ConnectionTimeOut = 60;
    int DNSCacheSize = 10;
    int DNSCacheDisable = 1;
    // 1: relay without any rewriting.
    int Disabled = 0;
    int GatewayEnable = 0;
    std::string GatewayIP;
    int GatewayPort = 80;
};

// How a failed bind of the listen socket is told.
enum class BindFailureText {
    // The bind is the listener's first test: "Error creating blocking socket."
    BlockingSocket,
    // The bind counts together with listen: "Error creating listen socket."
    ListenSocket,
};

// What differs in the engine's own behaviour from one program to another. Fixed when the
// engine is made.
struct EngineBehaviour {
    // Backlog of the listen socket. The default asks for the system's maximum (on Linux
    // net.core.somaxconn, 4096 unless configured otherwise): a short queue drops connections
    // when a browser opens many at once.
    int listenBacklog = platform::net::kMaxBacklog;
    BindFailureText bindFailure = BindFailureText::BlockingSocket;
    // A connection whose wait for data times out ends (traced "Timeout"); otherwise it waits
    // again.
    bool idleTimeoutEndsConnection = false;
    // Traces "Pop-up javascript file not found." when a page would get the page script but
    // there is none.
    bool traceMissingScript = false;
};

// Limits on what the engine holds for one connection.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeldBodyBytes = 8 * 1024 * 1024;
// Upper bound of a connection's buffer size, whatever BufferSize says.
inline constexpr int kMaxConnectionBufferSize = 4 * 1024 * 1024;
// The rest of a streamed body at least this large moves from site to browser through a pipe,
// never copied into the process, in steps of up to kRelayPipeBytes.
inline constexpr std::uint64_t kRelayMinBytes = 64 * 1024;
inline constexpr std::size_t kRelayPipeBytes = 1024 * 1024;
// Pieces for the browser up to this size together go out in one send.
inline constexpr std::size_t kCoalesceBytes = 128 * 1024;
// A connection's receive buffer starts this small and doubles, up to its full size, while
// reads fill it: an idle connection holds little.
inline constexpr std::size_t kInitialReceiveBytes = 8 * 1024;
// What all connections of the process together hold back as bodies to filter. Past it a body
// goes out unfiltered and the rest streams, as past kMaxHeldBodyBytes.
inline constexpr std::size_t kMaxHeldBodiesBytes = 64 * 1024 * 1024;
// A held body of known length gets this much room beyond it for the page script.
inline constexpr std::size_t kScriptRoomBytes = 16 * 1024;
// Heap blocks of this size and up (larger than any held body) are mapped apart and unmapped
// when freed; each heap keeps up to kKeptFreeHeapBytes free at its top for reuse while
// connections are busy. (Fresh memory costs a page fault for every page touched.) Free heap
// memory goes back to the system a second after the last connection ends or the last held
// body of a burst of large ones is gone.
inline constexpr std::size_t kLargeBlockBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kKeptFreeHeapBytes = 32 * 1024 * 1024;
// All threads share one heap, the one whose free memory can all be given back. (Connection
// threads spend their time in system calls; the heap's lock is not what they wait for.)
inline constexpr int kHeaps = 1;
// A held body at least this large counts as large.
inline constexpr std::size_t kLargeHeldBodyBytes = 256 * 1024;
// Stack of a connection thread: the relay and the hooks need a small part of the default.
inline constexpr std::size_t kConnectionStackBytes = 256 * 1024;
// A browser connection with no exchange under way (no request being received, no response
// due) ends after this long without a byte from the browser, and one whose browser has ended
// its sending side after this long without a byte from the site, whatever the time-out
// settings say. Scaled like every prescribed wait.
inline constexpr std::chrono::seconds kIdleClientTimeout{120};
// A request header must be complete this long after its first byte arrived; a browser that
// sends one more slowly (a byte now and then, each of which keeps the idle time from running
// out) is closed. Scaled like every prescribed wait.
inline constexpr std::chrono::seconds kRequestHeaderTimeout{30};
// However far those two times are scaled down, a browser has at least this long: even one on
// this machine may need it to send its request.
inline constexpr std::chrono::milliseconds kBrowserWaitFloor{1000};
// Descriptors each listener keeps in reserve while the process has room for them. When the
// process reaches its open-file limit, the connection that has waited longest (for its
// browser's next request, or for the site after its browser ended its side) is ended and a
// reserved descriptor is given up at once, so a new browser connection and its site socket
// can still be opened.
inline constexpr int kReserveDescriptors = 4;
// How long opening a site socket may take before the browser gets the connection-failed
// reply; it also ends as soon as the browser's socket fails or is reset. Scaled like every
// prescribed wait, but never below kSiteConnectFloor, which even a site on this machine may
// need.
inline constexpr std::chrono::seconds kSiteConnectTimeout{30};
inline constexpr std::chrono::milliseconds kSiteConnectFloor{1000};

}  // namespace proxyengine
