// What the anonymous surfer's proxy serves or injects itself: the built-in page script, and
// the block page and block image read from the program folder at start-up, with the replies
// that carry them.
#pragma once

#include <string>
#include <string_view>

namespace veilproxy {

// The page script prepended to the pages of sites that block popups: it swallows script
// errors and replaces the page's open, showModalDialog and showModelessDialog by functions
// that open nothing and tell the status bar what was blocked.
extern const std::string_view kPopupGuardScript;

// The content of a file the proxy serves, and the file's path.
struct BlockContent {
    std::string bytes;
    std::string path;
};

// Reads the file at `path` (system syntax) into `bytes` when it opens; true when it had at
// least one byte. A file that does not open leaves `bytes` as it was.
bool ReadFileBytes(std::string& bytes, const std::string& path);

// Image extensions: a request line holding one of them (in lower case) asks for an image.
bool NamesImage(std::string_view requestLine);

// The header of a block reply: the page header when the content's path names an ".htm"
// file, else the image header with the type from the path's extension ("gif" without one,
// "jpeg" for an extension holding "jpg") and the content's size.
std::string BlockReplyHeader(const BlockContent& content);

}  // namespace veilproxy
