// The shredder's application object: start-up and exit, the settings profile, the command
// line, the algorithm list, the command-line job with its log, and the windows a job shows.
// The shredding itself is the engine's (wipewell/shredder.h): the object's shred functions
// read the job's settings once and hand the job to it, with the progress dialog, the message
// boxes and the log as its observer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "platform/sync.h"
#include "platform/system_library.h"
#include "wipewell/algorithms.h"
#include "wipewell/message_box.h"
#include "wipewell/ntfs_records.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shred_job_observer.h"
#include "wipewell/shredder.h"

namespace platform::ui {
class Window;
}
namespace platform::skin {
class SkinControl;
}

namespace wipewell {

class CMyPropertySheet;
class CShredProgressDlg;

// Timers of the main window that press the buttons of the shell's Format window.
inline constexpr unsigned kFormatStartTimer = 10;
inline constexpr unsigned kFormatDoneTimer = 11;

// The exit code of a program that ends abnormally (the C runtime's abort on the desktop system).
inline constexpr int kAbnormalEndExitCode = 3;

// Control identifiers of the progress dialog the engine writes to.
namespace progress {
inline constexpr unsigned kDialogId = 137;
inline constexpr unsigned kTotalBar = 1014;
inline constexpr unsigned kItemLine = 1024;
inline constexpr unsigned kPassLine = 1025;
inline constexpr unsigned kPassBar = 1027;
}  // namespace progress

// One fixed drive as the Shred Drive page lists it.
struct FixedDriveRecord {
    std::string DisplayName;  // "Label (C:)", or "Local Disk (C:)" without a label
    std::string FileSystem;   // "NTFS", "FAT32", ...
    float TotalGB = 0;
    float AvailableGB = 0;
};

// A security identifier: revision, 48-bit identifier authority and sub-authorities.
struct SecurityId {
    std::uint8_t Revision = 1;
    std::uint8_t Authority[6] = {};
    std::vector<std::uint32_t> SubAuthorities;
};

// Parses the text form "S-1-5-21-..." (authority in decimal or as 0x and twelve hex digits).
std::optional<SecurityId> ParseSecurityId(std::string_view text);

// The standard text form of `sid` into a buffer of `*length` characters (terminator
// included). A buffer shorter than 28 + 12 x the number of sub-authorities gives false with
// the needed length in `*length`; a malformed identifier gives false.
bool SidToString(const SecurityId& sid, char* buffer, std::uint32_t* length);

class CShredderApp {
  public:
    CShredderApp();
    ~CShredderApp();
    CShredderApp(const CShredderApp&) = delete;
    CShredderApp& operator=(const CShredderApp&) = delete;

    // The program: InitInstance, then ExitInstance; returns the process's exit code.
    int Run();

    // --- start-up and exit ---
    bool InitInstance();
    int ExitInstance();
    bool SplitCommandLine();
    bool SplitCommandLine(std::string_view line);
    bool HandleArgument(std::string_view token);
    bool BuildFixedDriveTable();
    void BuildProtectedFolderList();
    bool HasRecycleBinApi();
    int ReadUserSid();
    void StartBusyAnimation();
    void StopBusyAnimation();

    // --- settings profile (HKEY_CURRENT_USER\Software\Quorvane Grellon\Shredder) ---
    int GetProfileInt(std::string_view name, int defaultValue) const;
    std::string GetProfileString(std::string_view name, std::string_view defaultValue) const;
    bool WriteProfileInt(std::string_view name, int value) const;
    bool WriteProfileString(std::string_view name, std::string_view value) const;
    // The algorithm the Shred Options page chose: m_nMethod, saved as `Method`. A failed
    // save that leaves `Method` naming another algorithm is reported to the user; the choice
    // still counts for this run.
    void SaveChosenMethod(platform::ui::Window* owner);
    // The algorithm of interactive shredding and of new tasks: `Method`, read afresh, or the
    // choice of this run that could not be saved, so nothing is shredded with another
    // algorithm than the page shows.
    int ChosenMethod() const;

    // --- language texts ---
    // The text of `key` with every "#" turned into a line break, cut to 1,999 characters.
    std::string LangString(std::string_view key, std::string_view defaultText) const;
    // Sets a dialog control's caption (cut to 99 characters, "#" kept); a control the dialog
    // lacks is passed over.
    void SetLangControlText(std::string_view key, unsigned controlId, std::string_view defaultText,
                            platform::ui::Window* dialog) const;

    // --- algorithms ---
    void LoadAlgorithms();
    void AddBuiltInAlgorithms();
    void LoadCustomAlgorithms();
    bool SaveAlgorithm(const ShredAlgorithm& algorithm);
    void DeleteAlgorithm(int index);
    void FillPassBuffer(PassFill mode, const std::uint8_t* pattern, std::int32_t patternLength);
    static std::string FormatPatternByte(std::uint8_t byte);
    // Allocates the zeroed pass buffer once; false when memory runs out.
    bool AllocatePassBuffer();
    // The algorithm with that number, or null when the list has none.
    const ShredAlgorithm* AlgorithmAt(int number) const;

    // --- shred engine ---
    // One job of the engine: the settings read now (the algorithm, the folder options, the
    // command line's switches, the language), the machine's tables, the pass buffer, and the
    // program's windows as its observer. Everything the job does and shows (its Total bar
    // included) uses the algorithm chosen here.
    Shredder StartJob();
    // The algorithm number of shredding: /O in a scheduled run, else `Method`.
    int JobAlgorithmNumber() const;
    ShredSettings JobSettings(int number) const;
    ShredMachine MachineFacts() const;
    // Overwrites one target (a file, a temporary file, a drive); the job goes on or stops.
    ShredResult OverwriteTarget(ShredTarget& target);
    ItemResult ShredItem(const std::string& path);
    ShredResult ShredFolder(const std::string& path, bool isSystem, FolderNesting nested);
    static std::uint64_t GetFolderSize(const std::string& path);
    bool OpenProgressDialog();
    void CloseProgressDialog();
    void ShowSystemError(std::uint32_t code);
    // Reports a message of the engine: logged in a scheduled run (answering OK), else shown
    // in a message box captioned with the program title. Returns the button pressed.
    int ReportMessage(const std::string& text, unsigned style);
    // A message box captioned `caption` (the program title when empty), owned by `owner`.
    int ShowMessageBox(const std::string& text, unsigned style, platform::ui::Window* owner,
                       std::string_view caption = {});
    // Skins a window with the skin control of the Shred Options page, when there is one.
    void ApplySkinTo(platform::ui::Window& window) const;
    // Opens the help file <program folder>\HLP\wipewell.chm, maximised.
    void OpenHelpFile(platform::ui::Window* owner) const;

    // One job at a time: a job holds the scope while it runs, and a second one asked for
    // meanwhile (from a page whose window the progress dialog's Cancel enabled again) finds
    // the scope taken and does not start.
    class JobScope {
      public:
        explicit JobScope(CShredderApp& app) : app_(app), owns_(!app.m_bJobRunning) {
            app_.m_bJobRunning = true;
        }
        ~JobScope() {
            if (owns_) {
                app_.m_bJobRunning = false;
            }
        }
        JobScope(const JobScope&) = delete;
        JobScope& operator=(const JobScope&) = delete;
        explicit operator bool() const { return owns_; }

      private:
        CShredderApp& app_;
        bool owns_;
    };
    bool IsJobRunning() const { return m_bJobRunning; }
    // The Total bar's range for `total` bytes shredded by `job`: one step per 64 KiB of every
    // pass of its algorithm, plus one.
    void SetTotalRange(const Shredder& job, std::uint64_t total);
    // The size of a file, 0 when its status cannot be read.
    static std::uint64_t FileSize(const std::string& path);

    // --- free space (a drive root such as "C:\") ---
    void ShredFreeSpace(const std::string& root);
    // Bytes available to the user, total and free bytes of the drive; false (all 0) when the
    // drive cannot tell.
    static bool GetFreeSpace(const std::string& root, std::uint64_t& available,
                             std::uint64_t& total, std::uint64_t& free);

    // --- recycle bin ---
    void ShredRecycleBin();
    // The Shred Recycle Bin page's Shred Now: the warning (unless the user turned it off),
    // then ShredRecycleBin. False when the warning was not accepted.
    bool OnShredRecycleBinNow();

    // --- whole drives (drive texts such as "C:") ---
    // Shreds a whole drive named m_strDriveDisplayName, then opens the Format dialog when
    // `format` is set.
    void ShredWholeDrive(const std::string& drive, const std::string& fileSystem, bool format);
    // Format automation (timers 10 and 11 of the main window).
    void StartFormatAutomation();
    void OnFormatTimer(unsigned timerId);
    std::string FormatWindowTitle() const;

    // --- command-line job ---
    int RunCommandLineJob();
    std::uint64_t GetItemsTotalSize();
    bool GetCanonicalPath(const std::string& item, std::string& canonical);
    void AppendLog();

    // --- state ---
    // Settings and texts.
    std::string m_szAppPath;
    std::string m_strLanguage = "English";
    int m_nMethod = 0;
    // The last save of m_nMethod as `Method` failed.
    bool m_bMethodUnsaved = false;
    std::string m_szTitle = "Quorvane Grellon";

    // Algorithms and the pass buffer (zeroed when allocated, aligned to
    // kPassBufferAlignment).
    struct PassBufferFree {
        void operator()(std::uint8_t* buffer) const { std::free(buffer); }
    };
    std::vector<std::unique_ptr<ShredAlgorithm>> m_Algorithms;
    int m_nAlgorithmCount = 0;
    std::unique_ptr<std::uint8_t[], PassBufferFree> m_pPassBuffer;

    // Command line.
    std::vector<std::string> m_Items;
    bool m_bScheduled = false;
    bool m_bExpectTaskName = false;
    int m_nOptMethod = 0;
    int m_nOptFolder = 0;
    int m_nOptRemove = 0;
    int m_nOptDrive = -1;

    // Platform.
    bool m_bIsNT = false;
    bool m_bXpOrMe = false;
    bool m_bRecycleBinApi = false;
    // The kernel32 entry points start-up found: whether the library exports each call. The
    // engine asks the drives itself; these record what the system offers.
    bool m_pfnGetDiskFreeSpaceEx = false;
    bool m_pfnGetDiskFreeSpace = false;
    bool m_pfnSetFilePointerEx = false;
    // The kernel32 library they come from, loaded at start-up and freed at exit.
    std::optional<platform::machine::SystemLibrary> m_hKernel32;
    // Start-up initialised the component runtime for the main thread.
    bool m_bComInitialized = false;

    // Drives and protected folders.
    std::string m_FixedDrives[26];
    bool m_DriveIsNtfs[26] = {};
    std::vector<FixedDriveRecord> m_DriveList;
    std::vector<std::string> m_ProtectedFolders;
    std::string m_strUserSid;

    // Scheduler: the drivers of the library's Schedule object and of one of its jobs.
    bool m_bSchedulerMissing = true;
    std::unique_ptr<CScheduleDriver> m_pScheduleDriver;
    std::unique_ptr<CJobDriver> m_pJobDriver;

    // Windows.
    std::unique_ptr<CMyPropertySheet> m_pSheet;
    platform::ui::Window* m_pMainSheet = nullptr;
    // The progress dialog while a job shows it.
    std::unique_ptr<CShredProgressDlg> m_pProgressDlg;
    std::int64_t m_nTotalRange = 0;
    platform::sync::NamedMutex m_hInstanceMutex;
    // The skin control of the Shred Options page, which skins every other window; null
    // while that page has not made one.
    platform::skin::SkinControl* m_pSkin = nullptr;

    // Job state.
    bool m_bCancel = false;
    std::string m_strMessage;
    std::string m_strLogMessage;
    std::string m_strDriveDisplayName;
    // NTFS system extents of the drive last shredded whole, sorted by Start.
    std::vector<SystemExtent> m_SystemExtents;
    // Something of the job was skipped, failed or cancelled: a scheduled run then logs no
    // "Success".
    bool m_bJobIncomplete = false;
    bool m_bJobRunning = false;
    // An entry of log.txt could not be written, and the user was told.
    bool m_bLogFailureReported = false;

    // The process's exit code, and whether start-up ends the process at once.
    int m_nExitCode = 0;
    bool m_bEndNow = false;

    // The program window of the start-up order: run modally (interactive), created hidden as
    // the owner of a command-line job's dialogs, destroyed at exit.
    void RunMainWindow();
    bool CreateHiddenMainWindow();
    void DestroyMainWindow();
    // The library checks and the scheduler binding of the start-up order.
    bool CheckSchedulerLibrary();
    void BindScheduler();

    // --- scheduled shred tasks ---
    // Asks for a new task's name and creates the task with the shredder's creator mark and
    // program, attached to m_pJobDriver; the name, or "" when cancelled or refused.
    std::string CreateShredTask(platform::ui::Window* owner);
    // Sets the new task's command line, saves it and shows its property sheet; a command line
    // the shredder could not read back, or a failing call, removes the task again. False
    // then, with the reason told.
    bool FinishShredTask(const std::string& name, const std::optional<std::string>& commandLine,
                         platform::ui::Window* owner);
    // The checks of an item before it goes into a task: 0 leave it out, 1 cancel the command,
    // 2 take it.
    int ValidateTaskFile(const std::string& path);
    int ValidateTaskFolderFile(const std::string& path);
    int ValidateTaskFolder(const std::string& folder, bool isSystem);
    // Tells the user (outside scheduled runs) when the context-menu handler is not registered
    // or not installed beside the program, then writes the Recycle Bin verb.
    void CheckContextMenuLibrary();
    // Writes the Recycle Bin's verb that starts the program with the item "recycle": at every
    // start and after every language change.
    void RegisterRecycleBinVerb();
    // Takes the single-instance mutex (again, after a language change) under the title of the
    // current language; false (after telling the user, exit code 0) when another instance
    // holds that name.
    bool RenewInstanceMutex();

    // The notice that the shell library lacks the recycle-bin functions; true when the user
    // asked not to see it again.
    bool ShowShellLibraryNotice();
    // Shows the drive options dialog; false when cancelled.
    bool AskDriveOptions(const std::string& fileSystem, bool& freeSpaceOnly, bool& format);

  private:
    // Text 9009: kernel32 lacks a call the program needs.
    void ShowMissingKernelFunctions();
    void ReportMissingAlgorithm(int number);
    void WriteTaskNameToLog(std::string_view taskName);
    // Appends an entry to log.txt; the first entry of the run that cannot be written is
    // reported to the user (9088), later ones are not.
    void WriteLogEntry(std::string_view text);
    std::string LogFilePath() const;

    // The engine's observer: the progress dialog, the message boxes and the log.
    ShredJobObserver jobObserver_{*this};
};

}  // namespace wipewell
