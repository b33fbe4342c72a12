// The shredder's client of the task scheduler automation library: the two automation drivers
// bound to its `Schedule` object and to one `Job` at a time, calling them by their fixed
// dispatch identifiers, and the texts of the tasks the shredder writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_dispatch.h"

namespace platform::ui {
class Window;
}

namespace wipewell {

// The ProgID and the class of the library's `Schedule` object.
inline constexpr std::string_view kScheduleProgId = "TaskScheduler.Schedule";
inline constexpr std::string_view kScheduleClassKey = "CLSID\\{455D2573-6E49-4366-B5C9-F36E247BADBE}";
inline constexpr std::string_view kSchedulerLibrary = "taskclock.dll";

// Every task the shredder makes carries this `Creator`; only such tasks are listed.
inline constexpr std::string_view kCreatorMark = "Quorvane Grellon";

namespace dispid {
inline constexpr platform::com::DispId kCreateTask = 0x60030002;
inline constexpr platform::com::DispId kRefresh = 0x60030003;
inline constexpr platform::com::DispId kDeleteTask = 0x60030004;
inline constexpr platform::com::DispId kJob = 0;
inline constexpr platform::com::DispId kCount = 0x68030000;
inline constexpr platform::com::DispId kApplicationName = 0x68030012;
inline constexpr platform::com::DispId kCommandLine = 0x68030011;
inline constexpr platform::com::DispId kCreator = 0x6803000F;
inline constexpr platform::com::DispId kRun = 0x60030014;
inline constexpr platform::com::DispId kName = 0x68030003;
inline constexpr platform::com::DispId kSave = 0x60030016;
inline constexpr platform::com::DispId kShowProperties = 0x60030017;
}  // namespace dispid

// The driver of the `Schedule` object. A failing call throws com::DispatchError.
class CScheduleDriver : public platform::com::DispatchDriver {
  public:
    platform::com::Ptr<platform::com::Dispatch> CreateTask(std::string_view name) const;
    void Refresh() const;
    void Delete(std::int16_t index) const;
    platform::com::Ptr<platform::com::Dispatch> Job(std::int16_t index) const;
    std::int32_t Count() const;
};

// The driver attached in turn to each `Job` the shredder works on.
class CJobDriver : public platform::com::DispatchDriver {
  public:
    void SetApplicationName(std::string_view path) const;
    void SetCommandLine(std::string_view line) const;
    std::string GetCreator() const;
    void SetCreator(std::string_view creator) const;
    void Run() const;
    std::string GetName() const;
    void Save(std::string_view fileName) const;
    void ShowProperties() const;
};

// Reports a failed automation call as the class library does: its description in a message
// box captioned `caption`, or "Internal application error." when it has none.
void ReportAutomationError(const platform::com::DispatchError& error, platform::ui::Window* owner,
                           std::string_view caption);

// Whether the task scheduler can keep `name` as a task (its file name) and the shredder reads
// it back as one quoted token: not empty, at most 240 characters, no control character and
// none of \ / : * ? " < > |, not ending in a blank or a dot.
bool IsValidTaskName(std::string_view name);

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
