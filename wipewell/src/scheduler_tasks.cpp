// The shredder's scheduled tasks: the check that the scheduler library is there, the binding
// of its Schedule object, the creation of a task and the checks of the items that go into
// one.
#include "platform/com_server.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"
#include "wipewell/task_name_dlg.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace com = platform::com;
namespace fs = platform::fs;
namespace reg = platform::registry;
namespace ui = platform::ui;
namespace attr = platform::machine::attributes;

bool CShredderApp::CheckSchedulerLibrary() {
    const reg::Key key = reg::root(reg::Root::ClassesRoot).open(kScheduleClassKey, reg::Access::All);
    std::uint32_t bits = 0;
    const std::string system = m_ProtectedFolders.size() > 1 ? m_ProtectedFolders[1] : "";
    const bool present = key && !system.empty() &&
                         fs::attributes(system + "\\" + std::string(kSchedulerLibrary), bits) ==
                             fs::Error::None &&
                         (bits & attr::kDirectory) == 0;
    if (present) {
        return true;
    }
    if (!m_bScheduled) {
        ShowMessageBox(LangString("9060",
                                  "Couldn't access taskclock.dll.\nUnfortunately, The scheduler "
                                  "function couldn't work."),
                       box::kIconError, nullptr);
    }
    m_bSchedulerMissing = true;
    return false;
}

void CShredderApp::BindScheduler() {
    m_pScheduleDriver = std::make_unique<CScheduleDriver>();
    com::Ptr<com::Dispatch> schedule;
    if (com::succeeded(com::createInstance(kScheduleProgId, schedule)) && schedule) {
        m_pScheduleDriver->attach(std::move(schedule));
        m_bSchedulerMissing = false;
    } else {
        m_bSchedulerMissing = true;
    }
    m_pJobDriver = std::make_unique<CJobDriver>();
}

namespace {

// Deletes the task of that name again (all tasks compared, as the name dialog does).
void RemoveTask(const CScheduleDriver& schedule, const std::string& name) {
    try {
        schedule.Refresh();
        CJobDriver job;
        for (std::int32_t i = schedule.Count(); i >= 1; --i) {
            job.attach(schedule.Job(static_cast<std::int16_t>(i)));
            if (job.GetName() == name) {
                job.release();
                schedule.Delete(static_cast<std::int16_t>(i));
                return;
            }
        }
    } catch (const com::DispatchError&) {
        // Nothing more can be done; the failure that led here is reported.
    }
}

}  // namespace

std::string CShredderApp::CreateShredTask(ui::Window* owner) {
    if (m_bSchedulerMissing || !m_pScheduleDriver || !m_pJobDriver) {
        return {};
    }
    CTaskNameDlg dialog(*this, owner);
    if (dialog.runModal() != ui::id::kOk) {
        return {};
    }
    const std::string name = dialog.m_strTaskName;
    bool created = false;
    try {
        com::Ptr<com::Dispatch> job = m_pScheduleDriver->CreateTask(name);
        created = true;
        m_pJobDriver->attach(std::move(job));
        m_pJobDriver->SetCreator(kCreatorMark);
        m_pJobDriver->SetApplicationName(m_szAppPath + "\\wipewell.exe");
    } catch (const com::DispatchError& e) {
        // A task the library made before the failure does not stay half made.
        if (created) {
            m_pJobDriver->release();
            RemoveTask(*m_pScheduleDriver, name);
        }
        ReportAutomationError(e, owner, m_szTitle);
        return {};
    }
    return name;
}

bool CShredderApp::FinishShredTask(const std::string& name,
                                   const std::optional<std::string>& commandLine,
                                   ui::Window* owner) {
    if (!m_pScheduleDriver || !m_pJobDriver || !m_pJobDriver->attached()) {
        return false;
    }
    if (!commandLine) {
        m_pJobDriver->release();
        RemoveTask(*m_pScheduleDriver, name);
        ShowMessageBox(LangString("9020", "Couldn't create the task: one of its items can't be "
                                          "written on a command line."),
                       box::kIconError, owner);
        return false;
    }
    try {
        m_pJobDriver->SetCommandLine(*commandLine);
        m_pJobDriver->Save("");
    } catch (const com::DispatchError& e) {
        m_pJobDriver->release();
        RemoveTask(*m_pScheduleDriver, name);
        ReportAutomationError(e, owner, m_szTitle);
        return false;
    }
    try {
        m_pJobDriver->ShowProperties();
    } catch (const com::DispatchError& e) {
        // The task is saved whole; only its schedule is left to set.
        ReportAutomationError(e, owner, m_szTitle);
    }
    return true;
}

namespace {

// The check of one file before it goes into a task: a file that cannot be read is told
// (`failureIcon`) and left out; one with the System, Hidden or Read-only attribute is asked
// about with `buttons` (No the default), whose answers give the result through `result`.
template <class Result>
int CheckTaskFile(CShredderApp& app, const std::string& path, unsigned failureIcon,
                  unsigned buttons, Result result) {
    std::uint32_t bits = 0;
    if (fs::attributes(path, bits) != fs::Error::None) {
        app.ShowMessageBox(FillPlaceholders(app.LangString("9034", "Error: Unable to access\n%s"),
                                            {{"%s", path}}),
                           failureIcon, nullptr);
        return 0;
    }
    if ((bits & (attr::kSystem | attr::kHidden | attr::kReadOnly)) == 0) {
        return 2;
    }
    return result(app.ShowMessageBox(
        FillPlaceholders(app.LangString("9054",
                                        "Warning\n%s\nis marked with the System, Hidden,\nand/or "
                                        "Read-only attributes.\n\nAre you sure you want to add it "
                                        "to the current task?"),
                         {{"%s", path}}),
        box::kIconQuestion | buttons | box::kDefaultButton2, nullptr));
}

}  // namespace

int CShredderApp::ValidateTaskFile(const std::string& path) {
    return CheckTaskFile(*this, path, box::kOk, box::kYesNoCancel, [](int pressed) {
        return pressed == answer::kYes ? 2 : pressed == answer::kNo ? 0 : 1;
    });
}

int CShredderApp::ValidateTaskFolderFile(const std::string& path) {
    return CheckTaskFile(*this, path, box::kIconError, box::kOkCancel,
                         [](int pressed) { return pressed == answer::kOk ? 2 : 1; });
}

int CShredderApp::ValidateTaskFolder(const std::string& folder, bool isSystem) {
    if (isSystem &&
        ShowMessageBox(FillPlaceholders(LangString("9040",
                                                   "Warning:\n%s\nis marked as a System "
                                                   "folder.\nAre you sure you want to shred it?"),
                                        {{"%s", folder}}),
                       box::kIconQuestion | box::kOkCancel | box::kDefaultButton2,
                       nullptr) == answer::kCancel) {
        return 1;
    }
    fs::Finder finder;
    fs::FindData entry;
    const fs::Error found = finder.first(folder + "\\*.*", entry);
    if (found != fs::Error::None && found != fs::Error::FileNotFound) {
        ShowMessageBox(LangString("9011", "Invalid find handle."), box::kIconError, nullptr);
        return 1;
    }
    int subFolders = GetProfileInt("Folder", 0);
    int remove = GetProfileInt("Remove", 0);
    for (bool more = found == fs::Error::None; more && !m_bCancel;
         more = finder.next(entry) == fs::Error::None) {
        const std::string path = folder + "\\" + entry.name;
        if ((entry.attributes & attr::kDirectory) == 0) {
            if (ValidateTaskFolderFile(path) == 1) {
                return 1;
            }
            continue;
        }
        if (entry.name == "." || entry.name == ".." || subFolders == 0) {
            continue;
        }
        if (subFolders == 1) {
            const int answer = ShowMessageBox(
                LangString("9055", "Do you want to shred all sub folders?"),
                box::kIconQuestion | box::kYesNoCancel, nullptr);
            if (answer == answer::kNo) {
                WriteProfileInt("Folder", 0);
                subFolders = 0;
                continue;
            }
            if (answer != answer::kYes) {
                return 1;
            }
            WriteProfileInt("Folder", 2);
            subFolders = 2;
        }
        if (remove == 1) {
            const int answer = ShowMessageBox(
                LangString("9056", "Do you want to remove all sub folders after shredding?"),
                box::kIconQuestion | box::kYesNoCancel, nullptr);
            if (answer != answer::kYes && answer != answer::kNo) {
                return 1;
            }
            remove = answer == answer::kYes ? 2 : 0;
            WriteProfileInt("Remove", remove);
        }
        if (ValidateTaskFolder(path, (entry.attributes & attr::kSystem) != 0) == 1) {
            return 1;
        }
    }
    return 2;
}

}  // namespace wipewell
