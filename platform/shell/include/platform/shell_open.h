// The shell's open verb on a desktop, and the help viewer behind it.
//
// A web address (http, https, ftp, mailto) opens in the user's browser through the desktop's
// URL handler (`xdg-open`, found on PATH and started by absolute path with an argument
// vector). A program of the machine (".exe", ".com") starts with the request's parameters and
// working folder. A document opens with the command the machine's registry associates with
// its extension for the verb (HKEY_CLASSES_ROOT\.ext -> type -> type\shell\verb\command);
// without one, the default verb hands the host file to the desktop's handler. A file or
// program the machine does not have gives the shell's error result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/host.h"

namespace platform::shell {

// Results of open() up to 32 are errors; above 32 the request was carried out.
namespace openresult {
inline constexpr std::intptr_t kFileNotFound = 2;
inline constexpr std::intptr_t kPathNotFound = 3;
inline constexpr std::intptr_t kAccessDenied = 5;
inline constexpr std::intptr_t kBadFormat = 11;
inline constexpr std::intptr_t kNoAssociation = 31;
inline constexpr std::intptr_t kDone = 42;
}  // namespace openresult

// Carries out a shell request as the desktop does.
std::intptr_t open(const ui::ShellRequest& request);

// The document a request opens: with the open (or default) verb, a file of the machine, found
// as open() finds it, that is neither a program nor a web address; nothing otherwise.
std::optional<std::string> documentOf(const ui::ShellRequest& request);

// Opens a help file with the desktop's viewer for it: false when the file does not exist or
// nothing could open it.
bool openHelp(const ui::HelpRequest& request);

// Whether a name is a web address (http, https, ftp, mailto), which open() hands to the
// desktop's URL handler.
bool isWebAddress(std::string_view file);

// The desktop's URL handler: the host path of the first `xdg-open` on PATH, empty when none.
std::string urlHandler();

}  // namespace platform::shell
