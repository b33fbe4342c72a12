// Start-up and exit of the shredder, in the order the program has always taken them.
#include <filesystem>
#include <utility>

#include "platform/com_thread.h"
#include "platform/machine.h"
#include "platform/system_library.h"
#include "platform/ui/dialog_colors.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace machine = platform::machine;

// InitInstance reports through two channels: its return value says whether start-up succeeded, and
// m_bEndNow says whether to leave at once. A plain failure still goes through ExitInstance, so the
// window, library, mutex and COM are released, and the process then returns 1 whatever m_nExitCode
// holds.
int CShredderApp::Run() {
    const bool started = InitInstance();
    // Set on two paths, a refused instance mutex and a failed COM start. Both leave with the code
    // already stored in m_nExitCode and skip ExitInstance, so neither can write a log line.
    if (m_bEndNow) {
        return m_nExitCode;
    }
    if (!started) {
        // A start-up that failed ran no job: a scheduled run must not log it as a success.
        m_bJobIncomplete = true;
    }
    ExitInstance();
    return started ? m_nExitCode : 1;
}

void CShredderApp::ShowMissingKernelFunctions() {
    ShowMessageBox(LangString("9009", "Unable to access required functions in kernel32.dll"),
                   box::kIconError, nullptr);
}

// The order matters: the language is read before the first LangString call, the command line is
// split before m_Items is tested, and kernel32 is loaded before its functions are looked up. True
// means "go on to the normal exit", not "a job ran": a failed buffer allocation also returns true,
// so Run then returns m_nExitCode.
bool CShredderApp::InitInstance() {
    platform::ui::setDialogColors(platform::ui::rgb(148, 148, 148), platform::ui::rgb(0, 0, 0));
    m_nMethod = GetProfileInt("Method", 0);
    m_strLanguage = GetProfileString("Language", "English");
    LoadAlgorithms();
    SplitCommandLine();

    // With items on the command line the instance mutex is not taken, so a command-line job can
    // run beside an open program window.
    if (!m_Items.empty()) {
        m_szAppPath = GetProfileString("AppPath", "");
    } else {
        m_szAppPath = GetProfileString("AppPath", "Empty");
        // The default "Empty" marks a profile with no stored path yet. The current folder is then
        // taken and written back, so later runs find it.
        if (m_szAppPath == "Empty") {
            std::error_code ec;
            std::optional<std::string> current =
                machine::current().toWindows(std::filesystem::current_path(ec));
            m_szAppPath = current ? *current : std::string();
            WriteProfileString("AppPath", m_szAppPath);
        }
        if (!RenewInstanceMutex()) {
            m_bEndNow = true;
            return false;
        }
    }

    m_szTitle = LangString("9606", "Quorvane Grellon");
    if (!AllocatePassBuffer()) {
        ShowMessageBox(LangString("9006", "Memory allocation error."), box::kIconError, nullptr);
        return true;
    }
    if (platform::com::failed(platform::com::initializeThread())) {
        ShowMessageBox(LangString("9007", "COM Library init failed."), box::kIconError, nullptr);
        // Ends at once without the exit routine, as an abnormal end does.
        m_nExitCode = kAbnormalEndExitCode;
        m_bEndNow = true;
        return false;
    }
    m_bComInitialized = true;
    BuildProtectedFolderList();
    if (CheckSchedulerLibrary()) {
        BindScheduler();
    }

    m_bRecycleBinApi = HasRecycleBinApi();
    // The tests short-circuit: the notice appears only when the functions are missing and it was
    // not turned off before. The flag is written only when the user asked not to see it again.
    if (!m_bRecycleBinApi && GetProfileInt("AlertDisabled", 0) == 0 && ShowShellLibraryNotice()) {
        WriteProfileInt("AlertDisabled", 1);
    }

    // Held in a member because the function pointers taken from it below are used long after this
    // method returns; ExitInstance drops it.
    m_hKernel32 = machine::SystemLibrary::load("kernel32.dll");
    if (!m_hKernel32) {
        ShowMessageBox(LangString("9008", "Could not access KERNEL32.DLL"), box::kIconError, nullptr);
        return false;
    }
    m_pfnGetDiskFreeSpaceEx = m_hKernel32->exports("GetDiskFreeSpaceExA");
    // The older call is looked up only when the newer one is absent, so at most one of the two
    // pointers is set here.
    if (!m_pfnGetDiskFreeSpaceEx) {
        m_pfnGetDiskFreeSpace = m_hKernel32->exports("GetDiskFreeSpaceA");
    }
    if (!m_pfnGetDiskFreeSpaceEx && !m_pfnGetDiskFreeSpace) {
        ShowMissingKernelFunctions();
        return false;
    }

    const bool anyNtfs = BuildFixedDriveTable();
    const machine::OsVersion& os = machine::current().osVersion();
    if (os.isNtFamily()) {
        m_bIsNT = true;
        // Version 5.1 is Windows XP; the other branch tests for 4.90, which is Windows Me.
        m_bXpOrMe = os.major == 5 && os.minor == 1;
        // The identifier is read only when a fixed NTFS drive and the recycle-bin functions are
        // both present. Otherwise m_strUserSid is left alone and a missing identifier can't stop
        // start-up.
        if (anyNtfs && m_bRecycleBinApi) {
            if (const int e = ReadUserSid(); e != 0) {
                ShowMessageBox(FillPlaceholders(LangString("9035",
                                                           "Could not obtain current user's "
                                                           "SID\nError code%u."),
                                                {{"%u", std::to_string(e)}}),
                               box::kIconError, nullptr);
                return false;
            }
        }
    } else {
        m_bIsNT = false;
        m_bXpOrMe = os.major == 4 && os.minor == 90;
    }
    // Required on the NT family only; elsewhere the pointer stays as it was and start-up goes on.
    if (m_bIsNT) {
        m_pfnSetFilePointerEx = m_hKernel32->exports("SetFilePointerEx");
        if (!m_pfnSetFilePointerEx) {
            ShowMissingKernelFunctions();
            return false;
        }
    }
    CheckContextMenuLibrary();

    if (m_Items.empty()) {
        RunMainWindow();
    } else {
        CreateHiddenMainWindow();
        RunCommandLineJob();
    }
    return true;
}

// The window goes first, while the rest of the application is still in place, and COM goes last.
int CShredderApp::ExitInstance() {
    DestroyMainWindow();
    m_Items.clear();
    m_hKernel32.reset();
    // "Success" is logged only for a scheduled run that left no message and was not marked
    // incomplete. Run sets that mark when start-up fails, before it calls this method.
    if (m_bScheduled && m_strLogMessage.empty() && !m_bJobIncomplete) {
        m_strLogMessage = "Success";
        AppendLog();
    }
    m_hInstanceMutex.close();
    // The exchange clears the flag as it reads it, so one initialization is matched by at most one
    // uninitialization.
    if (std::exchange(m_bComInitialized, false)) {
        platform::com::uninitializeThread();
    }
    return m_nExitCode;
}

}  // namespace wipewell
