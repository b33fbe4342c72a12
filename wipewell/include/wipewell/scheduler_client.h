// The command lines of the shredder's scheduled tasks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wipewell {

// A task's command line: every token in double quotes, separated by one blank. Empty when
// the shredder's splitter would not read exactly these tokens back (a token holding a double
// quote, or an empty one).
std::optional<std::string> TaskCommandLine(const std::vector<std::string>& tokens);

// The command lines of the four Schedule buttons.
std::optional<std::string> FilesTaskCommandLine(std::string_view task, int method,
                                                const std::vector<std::string>& files);
std::optional<std::string> FoldersTaskCommandLine(std::string_view task, int method, int folder,
                                                  int remove,
                                                  const std::vector<std::string>& folders);
std::optional<std::string> DriveTaskCommandLine(std::string_view task, int method, int driveMode,
                                                std::string_view root);
std::optional<std::string> RecycleBinTaskCommandLine(std::string_view task, int method);

}  // namespace wipewell
