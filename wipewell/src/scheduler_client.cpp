#include "wipewell/scheduler_client.h"

#include "platform/com_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "wipewell/command_line.h"

namespace wipewell {

namespace com = platform::com;
namespace ui = platform::ui;

using com::Variant;

namespace {

com::Ptr<com::Dispatch> ObjectOf(const Variant& v) {
    return com::Ptr<com::Dispatch>(v.type() == com::VarType::Dispatch ? v.dispatch() : nullptr);
}

std::string TextOf(const Variant& v) {
    return v.type() == com::VarType::String ? com::toUtf8(v.stringView()) : std::string();
}

}  // namespace

com::Ptr<com::Dispatch> CScheduleDriver::CreateTask(std::string_view name) const {
    return ObjectOf(call(dispid::kCreateTask, {Variant::fromUtf8(name)}));
}

void CScheduleDriver::Refresh() const {
    call(dispid::kRefresh);
}

void CScheduleDriver::Delete(std::int16_t index) const {
    call(dispid::kDeleteTask, {Variant::fromI2(index)});
}

com::Ptr<com::Dispatch> CScheduleDriver::Job(std::int16_t index) const {
    return ObjectOf(get(dispid::kJob, {Variant::fromI2(index)}));
}

std::int32_t CScheduleDriver::Count() const {
    const Variant count = get(dispid::kCount);
    return count.type() == com::VarType::I4 ? count.i4() : 0;
}

void CJobDriver::SetApplicationName(std::string_view path) const {
    put(dispid::kApplicationName, Variant::fromUtf8(path));
}

void CJobDriver::SetCommandLine(std::string_view line) const {
    put(dispid::kCommandLine, Variant::fromUtf8(line));
}

std::string CJobDriver::GetCreator() const {
    return TextOf(get(dispid::kCreator));
}

void CJobDriver::SetCreator(std::string_view creator) const {
    put(dispid::kCreator, Variant::fromUtf8(creator));
}

void CJobDriver::Run() const {
    call(dispid::kRun);
}

std::string CJobDriver::GetName() const {
    return TextOf(get(dispid::kName));
}

void CJobDriver::Save(std::string_view fileName) const {
    call(dispid::kSave, {Variant::fromUtf8(fileName)});
}

void CJobDriver::ShowProperties() const {
    call(dispid::kShowProperties);
}

void ReportAutomationError(const com::DispatchError& error, ui::Window* owner,
                           std::string_view caption) {
    ui::messageBox(
        owner, error.description().empty() ? "Internal application error." : error.description(),
        caption, ui::mb::kIconError);
}

bool IsValidTaskName(std::string_view name) {
    if (name.empty() || name.size() > 240 || name.back() == ' ' || name.back() == '.') {
        return false;
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> TaskCommandLine(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& token : tokens) {
        if (token.empty()) {
            return std::nullopt;  // the splitter would drop it
        }
        line += (line.empty() ? "\"" : " \"") + token + "\"";
    }
    if (CommandLineTokens(line) != tokens) {
        return std::nullopt;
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

}  // namespace wipewell
