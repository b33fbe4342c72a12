// The popup blocker's diagnostics: socket error texts and the listener's failures.
#include "adsentry/proxy_diagnostics.h"

#include "platform/net.h"

namespace adsentry {

// Turns the last socket error into text, returned and also copied to buffer if one is given. With
// no error pending the result is empty and buffer keeps its old content, so a caller that reuses a
// string has to clear it first.
std::string WinsockErrorText(std::string* buffer) {
    // The code is copied before anything else runs, so the switch and the fallback text work from
    // the same value.
    const int code = platform::net::lastError();
    if (code == 0) {
        return {};
    }
    std::string text;
    switch (code) {
        case 10013:
            text =
                "The requested address is a broadcast address, but the appropriate flag was "
                "not set.";
            break;
        case 10014:
            text = "The lpBuf argument is not in a valid part of the user address space.";
            break;
        case 10022:
            text = "The socket has not been bound with Bind.";
            break;
        case 10035:
            text = "The socket is marked as nonblocking and the requested operation would block.";
            break;
        case 10036:
            text = "A blocking Windows Sockets operation is in progress.";
            break;
        case 10038:
            text = "The descriptor is not a socket.";
            break;
        case 10040:
            text =
                "The socket is of type SOCK_DGRAM, and the datagram is larger than the maximum "
                "supported by the Windows Sockets implementation.";
            break;
        case 10045:
            text = "MSG_OOB was specified, but the socket is not of type SOCK_STREAM.";
            break;
        case 10050:
            text =
                "The Windows Sockets implementation detected that the network subsystem "
                "failed.";
            break;
        case 10052:
            text =
                "The connection must be reset because the Windows Sockets implementation "
                "dropped it.";
            break;
        case 10053:
            text = "The virtual circuit was aborted due to timeout or other failure.";
            break;
        case 10054:
            text = "Connection reset";
            break;
        case 10055:
            text = "The Windows Sockets implementation reports a buffer deadlock.";
            break;
        case 10057:
            text = "The socket is not connected.";
            break;
        case 10058:
            text = "The socket has been shut down.";
            break;
        default:
            // Codes without a text of their own show their number: 10060 gives "Winsock error =
            // (10060)". The cast prints a negative code as a large unsigned number.
            text = "Winsock error = (" + std::to_string(static_cast<unsigned>(code)) + ")";
    }
    // Null is allowed for callers that need no copy.
    if (buffer != nullptr) {
        *buffer = text;
    }
    return text;
}

CAdsentryProxyDiagnostics::CAdsentryProxyDiagnostics(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

void CAdsentryProxyDiagnostics::GetSocketErrorText(std::string& text) {
    // WinsockErrorText leaves the string alone when no error is pending, so without this the
    // caller would get back the text of an earlier failure.
    text.clear();
    WinsockErrorText(&text);
}

void CAdsentryProxyDiagnostics::NoteSocketError(int) {
    WinsockErrorText();
}

// A listener that cannot start leaves the program running without its proxy; the reason is
// reported so the user learns why the browsers get no answer.
void CAdsentryProxyDiagnostics::ReportListenerError(const std::string& text,
                                                    proxyengine::ListenerFailure) {
    // Calling an empty std::function throws std::bad_function_call, so an object built without a
    // report callback drops the text instead.
    if (report_) {
        report_(text);
    }
}

}  // namespace adsentry
