/*
 * Builds the argument text for scheduled shredding tasks, one function for each kind of target:
 * files, folders, a drive or the recycle bin. Each starts from the tokens of Head, adds its own
 * options and targets, and hands the list to Quoted. The result holds arguments only, without a
 * program path. It is nullopt when a token can't be quoted, so callers must test it before use.
 */
#include "wipewell/task_command_lines.h"

namespace wipewell {

namespace {

// Joins the tokens, each in double quotes, separated by one blank.
std::optional<std::string> Quoted(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& token : tokens) {
        // There is no escape for a quote inside a token, so one such name fails the whole line
        // rather than splitting into wrong arguments.
        if (token.find('"') != std::string::npos) {
            return std::nullopt;
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += '"' + token + '"';
    }
    return line;
}

std::vector<std::string> Head(std::string_view taskName, int method) {
    return {"/s", std::string(taskName), "/O" + std::to_string(method)};
}

}  // namespace

// Task "Nightly", method 2 and the file C:\a b.txt give "/s" "Nightly" "/O2" "C:\a b.txt", quotes
// included. An empty file list yields just the first three tokens.
std::optional<std::string> FilesTaskCommandLine(std::string_view taskName, int method,
                                                const std::vector<std::string>& files) {
    std::vector<std::string> tokens = Head(taskName, method);
    tokens.insert(tokens.end(), files.begin(), files.end());
    return Quoted(tokens);
}

std::optional<std::string> FoldersTaskCommandLine(std::string_view taskName, int method,
                                                  int folderOption, int removeOption,
                                                  const std::vector<std::string>& folders) {
    std::vector<std::string> tokens = Head(taskName, method);
    // Both options stand before the folders; values 2 and 1 become "/F2" and "/R1".
    tokens.push_back("/F" + std::to_string(folderOption));
    tokens.push_back("/R" + std::to_string(removeOption));
    tokens.insert(tokens.end(), folders.begin(), folders.end());
    return Quoted(tokens);
}

std::optional<std::string> DriveTaskCommandLine(std::string_view taskName, int method,
                                                int driveMode, std::string_view root) {
    std::vector<std::string> tokens = Head(taskName, method);
    tokens.push_back("/D" + std::to_string(driveMode));
    tokens.emplace_back(root);
    return Quoted(tokens);
}

std::optional<std::string> RecycleTaskCommandLine(std::string_view taskName, int method) {
    std::vector<std::string> tokens = Head(taskName, method);
    tokens.emplace_back("recycle");
    return Quoted(tokens);
}

}  // namespace wipewell
