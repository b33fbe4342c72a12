// Start-up and exit of the shredder, in the order the program has always taken them.
#include <filesystem>

#include "platform/machine.h"
#include "platform/ui_dialog.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace machine = platform::machine;

int CShredderApp::Run() {
    const bool started = InitInstance();
    if (m_bEndNow) {
        return m_nExitCode;
    }
    ExitInstance();
    return started ? m_nExitCode : 1;
}

bool CShredderApp::InitInstance() {
    platform::ui::setDialogColors(platform::ui::rgb(148, 148, 148), platform::ui::rgb(0, 0, 0));
    m_nMethod = GetProfileInt("Method", 0);
    m_strLanguage = GetProfileString("Language", "English");
    LoadAlgorithms();
    SplitCommandLine();

    if (!m_Items.empty()) {
        m_szAppPath = GetProfileString("AppPath", "");
    } else {
        m_szAppPath = GetProfileString("AppPath", "Empty");
        if (m_szAppPath == "Empty") {
            std::error_code ec;
            std::optional<std::string> current =
                machine::current().toWindows(std::filesystem::current_path(ec));
            m_szAppPath = current ? *current : std::string();
            WriteProfileString("AppPath", m_szAppPath);
        }
        const std::string name = LangString("9606", "Quorvane Grellon");
        bool existed = false;
        std::error_code error;
        m_hInstanceMutex = platform::sync::NamedMutex::create(name, true, &existed, error);
        if (existed || !m_hInstanceMutex) {
            ShowMessageBox(LangString("9065",
                                      "There's an instance running of the program so you can't "
                                      "run another instance."),
                           box::IconInformation, nullptr, name);
            m_hInstanceMutex.close();
            m_nExitCode = 0;
            m_bEndNow = true;
            return false;
        }
    }

    m_szTitle = LangString("9606", "Quorvane Grellon");
    if (!AllocatePassBuffer()) {
        ShowMessageBox(LangString("9006", "Memory allocation error."), box::IconError, nullptr);
        return true;
    }
    BuildProtectedFolderList();
    if (CheckSchedulerLibrary()) {
        BindScheduler();
    }

    m_bRecycleBinApi = HasRecycleBinApi();
    if (!m_bRecycleBinApi && GetProfileInt("AlertDisabled", 0) == 0 && ShowShellLibraryNotice()) {
        WriteProfileInt("AlertDisabled", 1);
    }

    const bool anyNtfs = BuildFixedDriveTable();
    const machine::OsVersion& os = machine::current().osVersion();
    if (os.isNtFamily()) {
        m_bIsNT = true;
        m_bXpOrMe = os.major == 5 && os.minor == 1;
        if (anyNtfs && m_bRecycleBinApi) {
            if (const int e = ReadUserSid(); e != 0) {
                ShowMessageBox(FillPlaceholders(LangString("9035",
                                                           "Could not obtain current user's "
                                                           "SID\nError code%u."),
                                                {{"%u", std::to_string(e)}}),
                               box::IconError, nullptr);
                return false;
            }
        }
    } else {
        m_bIsNT = false;
        m_bXpOrMe = os.major == 4 && os.minor == 90;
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

int CShredderApp::ExitInstance() {
    DestroyMainWindow();
    m_Items.clear();
    if (m_bScheduled && m_strLogMessage.empty() && !m_bJobIncomplete) {
        m_strLogMessage = "Success";
        AppendLog();
    }
    m_hInstanceMutex.close();
    return m_nExitCode;
}

}  // namespace wipewell
