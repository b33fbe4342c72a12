// STAND-IN until the scheduler client joins the program: the task command lines, and task
// creation and the task checks that are never reached while the scheduler counts as missing
// (every Schedule button is disabled then).
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

std::optional<std::string> TaskCommandLine(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& token : tokens) {
        if (token.empty() || token.find('"') != std::string::npos) {
            return std::nullopt;
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += '"' + token + '"';
    }
    return line;
}

namespace {

std::vector<std::string> Head(std::string_view task, int method) {
    return {"/s", std::string(task), "/O" + std::to_string(method)};
}

}  // namespace

std::optional<std::string> FilesTaskCommandLine(std::string_view task, int method,
                                                const std::vector<std::string>& files) {
    std::vector<std::string> tokens = Head(task, method);
    tokens.insert(tokens.end(), files.begin(), files.end());
    return TaskCommandLine(tokens);
}

std::optional<std::string> FoldersTaskCommandLine(std::string_view task, int method, int folder,
                                                  int remove,
                                                  const std::vector<std::string>& folders) {
    std::vector<std::string> tokens = Head(task, method);
    tokens.push_back("/F" + std::to_string(folder));
    tokens.push_back("/R" + std::to_string(remove));
    tokens.insert(tokens.end(), folders.begin(), folders.end());
    return TaskCommandLine(tokens);
}

std::optional<std::string> DriveTaskCommandLine(std::string_view task, int method, int driveMode,
                                                std::string_view root) {
    std::vector<std::string> tokens = Head(task, method);
    tokens.push_back("/D" + std::to_string(driveMode));
    tokens.emplace_back(root);
    return TaskCommandLine(tokens);
}

std::optional<std::string> RecycleBinTaskCommandLine(std::string_view task, int method) {
    std::vector<std::string> tokens = Head(task, method);
    tokens.emplace_back("recycle");
    return TaskCommandLine(tokens);
}

std::string CShredderApp::CreateShredTask(platform::ui::Window*) {
    return {};
}

bool CShredderApp::FinishShredTask(const std::string&, const std::optional<std::string>&,
                                   platform::ui::Window*) {
    return false;
}

int CShredderApp::ValidateTaskFile(const std::string&) {
    return 1;
}

int CShredderApp::ValidateTaskFolder(const std::string&, bool) {
    return 1;
}

}  // namespace wipewell
