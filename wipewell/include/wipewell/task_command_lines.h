// The command lines of the shredder's scheduled tasks, one form per page. Every token is
// quoted, so the shredder splits them in its quoted form; a token that itself holds a double
// quote could not be read back as written, and gives no command line at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wipewell {

// "/s" "<name>" "/O<method>" "<file>" "<file>" ...
std::optional<std::string> FilesTaskCommandLine(std::string_view taskName, int method,
                                                const std::vector<std::string>& files);
// "/s" "<name>" "/O<method>" "/F<folder>" "/R<remove>" "<folder>" ...
std::optional<std::string> FoldersTaskCommandLine(std::string_view taskName, int method,
                                                  int folderOption, int removeOption,
                                                  const std::vector<std::string>& folders);
// "/s" "<name>" "/O<method>" "/D<mode>" "<root>"
std::optional<std::string> DriveTaskCommandLine(std::string_view taskName, int method,
                                                int driveMode, std::string_view root);
// "/s" "<name>" "/O<method>" "recycle"
std::optional<std::string> RecycleTaskCommandLine(std::string_view taskName, int method);

}  // namespace wipewell
