// Checks on the paths the shredder is given: which ones it accepts, links (never followed),
// empty folders and the identity of two folders.
#pragma once

#include <string>
#include <string_view>

namespace wipewell {

// An item the shredder accepts names its drive and starts at the drive's root ("C:\..."):
// relative and drive-relative paths ("docs", "C:docs", "\docs") are refused, as are device
// and network paths.
bool IsAbsoluteItem(std::string_view item);

// Whether the path names a symbolic link (of a file or a folder, dangling or not).
bool IsLink(const std::string& path);
// Removes the link itself, never what it points to; false when it could not.
bool RemoveLink(const std::string& path);
// Removes the dangling links directly inside a folder (links whose target is gone, which a
// folder listing does not show).
void RemoveDanglingLinks(const std::string& folder);

// Whether a folder holds nothing but "." and "..".
bool IsFolderEmpty(const std::string& folder);

// Whether two paths name the same folder: equal after canonicalising (case, "." and "..",
// separators), or the same folder on the host (reached through another drive or a link).
bool SameFolder(const std::string& a, const std::string& b);

// A name of the same shape: every character of the name part and of the extension part
// replaced by a random letter; the folder, the backslashes and the last dot stay.
std::string RandomNameOf(const std::string& path);

}  // namespace wipewell
