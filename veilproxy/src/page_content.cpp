#include "veilproxy/page_content.h"

#include <array>

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "proxyengine/http_text.h"

namespace veilproxy {

const std::string_view kPopupGuardScript =
    "<script language=\"JavaScript\" type=\"text/javascript\">\n"
    "<!-- hide\n"
    "function Kry_errorsuppressor(){return true;}\n"
    "window.onerror=Kry_errorsuppressor;\n"
    "function Kry_NoUnload( ){};\n"
    "function Kry_OnUnload( )\n"
    "{\n"
    "window.onunload=Kry_NoUnload;\n"
    "window.onbeforeunload=Kry_NoUnload;\n"
    "}\n"
    "function showModelessDialog(sURL, vArguments, sFeatures)\n"
    "{\n"
    "window.status= \"Pop-up blocked by Quorvane: \" + sURL;\n"
    "return null;\n"
    "}\n"
    "function showModalDialog(sURL, vArguments, sFeatures)\n"
    "{\n"
    "window.status= \"Pop-up blocked by Quorvane: \" + sURL;\n"
    "return null;\n"
    "}\n"
    "function open(URL, name , features, replace )\n"
    "{\n"
    "window.status= \"Pop-up blocked by Quorvane: \" + URL;\n"
    "return null;\n"
    "} //-->\n"
    "</script>\n";

namespace {

constexpr std::array<std::string_view, 12> kImageExtensions = {
    ".gif", ".cgi", ".jpg", ".jpe", ".bmp", ".pcx", ".art", ".cgm", ".xbm", ".g3f", ".tif", ".png"};

// Block contents are small files; a larger one is not served.
constexpr std::size_t kMaxBlockContentBytes = 8 * 1024 * 1024;

}  // namespace

bool ReadFileBytes(std::string& bytes, const std::string& path) {
    auto host = platform::machine::current().toHost(path);
    if (!host) {
        return false;
    }
    std::string content;
    std::error_code error;
    if (!platform::readFile(*host, content, error) || content.size() > kMaxBlockContentBytes) {
        return false;
    }
    bytes = std::move(content);
    return !bytes.empty();
}

bool NamesImage(std::string_view requestLine) {
    const std::string lowered = platform::text::toLower(requestLine);
    for (std::string_view extension : kImageExtensions) {
        if (lowered.find(extension) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string BlockReplyHeader(const BlockContent& content) {
    const std::string path = platform::text::toLower(content.path);
    if (path.find(".htm") != std::string::npos) {
        return "HTTP/1.0 200 OK\nPragma: no-cache\nLast-Modified: Fri Aug 10, 1999 12:00:00 am "
               "GMT\nExpires: Fri Jan 15, 1999 12:00:00 am GMT\nConnection: close\nContent-Type: "
               "text/html\n\n";
    }
    std::string type = "gif";
    const std::size_t dot = content.path.rfind('.');
    if (dot != std::string::npos) {
        type = content.path.substr(dot + 1);
        if (type.find("jpg") != std::string::npos) {
            type = "jpeg";
        }
    }
    return "HTTP/1.0 200 OK\nContent-Type: image/" + type +
           "\nLast-Modified: Fri Jan 15, 1999 00:00:00 GMT\nExpires: Fri 15 Apr 1999 20:00:00 "
           "GMT\nPragma: no-cache\nConnection: close\nContent-Length: " +
           std::to_string(content.bytes.size()) + "\n\n";
}

}  // namespace veilproxy
