// The application object's settings profile, language texts, algorithm list, command line
// and log file.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/ui/window.h"
#include "wipewell/command_line.h"
#include "wipewell/main_sheet.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

constexpr std::string_view kProfileKey = "Software\\Quorvane Grellon\\Shredder";
// Serialises appends to the log between the jobs that may run at once.
constexpr std::string_view kLogMutex = "Quorvane Grellon log.txt";

// Every line end written as CR LF: a lone LF becomes CR LF, a CR LF stays one line end.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Appends one entry of the log: the text, then two line ends. The entry goes in whole or not
// at all: after a short write (a full disk) the file is cut back to where the entry began, so
// no cut entry runs into the next one. Returns why the entry could not be written; empty when
// it was.
std::string AppendLogEntry(const std::string& file, std::string_view text) {
    if (file.empty()) {
        return "the program folder is not known";
    }
    std::error_code error;
    platform::sync::NamedMutex mutex =
        platform::sync::NamedMutex::create(kLogMutex, false, nullptr, error);
    const bool locked = mutex && mutex.wait() != platform::sync::WaitResult::Failed;
    fs::File log;
    fs::OpenOptions options;
    options.access = fs::access::kWrite;
    options.share = fs::share::kRead | fs::share::kWrite;
    options.disposition = fs::Disposition::OpenAlways;
    fs::Error e = log.open(file, options);
    std::uint64_t start = 0;
    if (e == fs::Error::None) {
        e = log.seek(0, fs::Origin::End, &start);
    }
    if (e == fs::Error::None) {
        const std::string bytes = WithCrLf(text) + "\r\n\r\n";
        std::size_t done = 0;
        e = log.write(bytes.data(), bytes.size(), done);
        if (e == fs::Error::None && done != bytes.size()) {
            e = fs::Error::WriteFault;
        }
        if (e != fs::Error::None && done > 0 &&
            log.seek(static_cast<std::int64_t>(start), fs::Origin::Begin) == fs::Error::None) {
            log.setEnd();
        }
    }
    log.close();
    if (locked) {
        mutex.release();
    }
    return e == fs::Error::None ? std::string() : fs::errorText(e);
}

}  // namespace

CShredderApp::CShredderApp() = default;

CShredderApp::~CShredderApp() {
    // The sheet, its pages and dialogs hold a reference to this object: they go while it is
    // whole.
    m_pProgressDlg.reset();
    m_pSheet.reset();
}

// --- settings profile ---

int CShredderApp::GetProfileInt(std::string_view name, int defaultValue) const {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProfileKey, reg::Access::Read);
    std::optional<std::uint32_t> value = key ? key.readDword(name) : std::nullopt;
    return value ? static_cast<int>(*value) : defaultValue;
}

std::string CShredderApp::GetProfileString(std::string_view name,
                                           std::string_view defaultValue) const {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProfileKey, reg::Access::Read);
    std::optional<std::string> value = key ? key.readString(name) : std::nullopt;
    return value ? *value : std::string(defaultValue);
}

bool CShredderApp::WriteProfileInt(std::string_view name, int value) const {
    reg::Key key = reg::root(reg::Root::CurrentUser).create(kProfileKey);
    return key && key.setDword(name, static_cast<std::uint32_t>(value)) == reg::Status::Success;
}

bool CShredderApp::WriteProfileString(std::string_view name, std::string_view value) const {
    reg::Key key = reg::root(reg::Root::CurrentUser).create(kProfileKey);
    return key && key.setString(name, value) == reg::Status::Success;
}

void CShredderApp::SaveChosenMethod(platform::ui::Window* owner) {
    // A failed save loses nothing while the profile names that algorithm already.
    m_bMethodUnsaved =
        !WriteProfileInt("Method", m_nMethod) && GetProfileInt("Method", 0) != m_nMethod;
    if (m_bMethodUnsaved) {
        ShowMessageBox(LangString("9031",
                                  "The chosen algorithm could not be saved.\nIt is used until the "
                                  "program is closed."),
                       box::kIconError, owner);
    }
}

int CShredderApp::ChosenMethod() const {
    return m_bMethodUnsaved ? m_nMethod : GetProfileInt("Method", 0);
}

// --- language texts ---

std::string CShredderApp::LangString(std::string_view key, std::string_view defaultText) const {
    return HashToLineFeed(
        ReadLanguageText(LanguageFilePath(m_szAppPath, m_strLanguage), key, defaultText, 2000));
}

// --- algorithms ---

void CShredderApp::LoadAlgorithms() {
    AddBuiltInAlgorithms();
    LoadCustomAlgorithms();
}

void CShredderApp::AddBuiltInAlgorithms() {
    for (auto& algorithm : BuiltInAlgorithms()) {
        m_Algorithms.push_back(std::move(algorithm));
    }
    m_nAlgorithmCount = static_cast<int>(m_Algorithms.size());
}

void CShredderApp::LoadCustomAlgorithms() {
    for (auto& algorithm : ReadCustomAlgorithms()) {
        m_Algorithms.push_back(std::move(algorithm));
    }
    m_nAlgorithmCount = static_cast<int>(m_Algorithms.size());
}

void CShredderApp::DeleteAlgorithm(int index) {
    const ShredAlgorithm* algorithm = AlgorithmAt(index);
    if (algorithm == nullptr) {
        return;
    }
    if (DeleteCustomAlgorithm(algorithm->Name) == DeleteResult::Failed) {
        ShowMessageBox(LangString("9080", "Failed to delete the shredding algorithm registry key."),
                       box::kIconError, m_pMainSheet);
    }
}

bool CShredderApp::SaveAlgorithm(const ShredAlgorithm& algorithm) {
    if (WriteCustomAlgorithm(algorithm)) {
        return true;
    }
    // All of the algorithm or nothing: a half-written key would be read back as another
    // algorithm, or hide the name from a later save.
    DeleteCustomAlgorithm(algorithm.Name);
    return false;
}

void CShredderApp::FillPassBuffer(PassFill mode, const std::uint8_t* pattern,
                                  std::int32_t patternLength) {
    wipewell::FillPassBuffer(m_pPassBuffer.get(), mode, pattern, patternLength);
}

std::string CShredderApp::FormatPatternByte(std::uint8_t byte) {
    return wipewell::FormatPatternByte(byte);
}

const ShredAlgorithm* CShredderApp::AlgorithmAt(int number) const {
    if (number < 0 || number >= static_cast<int>(m_Algorithms.size())) {
        return nullptr;
    }
    return m_Algorithms[static_cast<std::size_t>(number)].get();
}

bool CShredderApp::AllocatePassBuffer() {
    if (m_pPassBuffer) {
        return true;
    }
    m_pPassBuffer.reset(
        static_cast<std::uint8_t*>(std::aligned_alloc(kPassBufferAlignment, kPassBufferSize)));
    if (!m_pPassBuffer) {
        return false;
    }
    std::memset(m_pPassBuffer.get(), 0, kPassBufferSize);
    return true;
}

// --- command line ---

bool CShredderApp::SplitCommandLine() {
    return SplitCommandLine(platform::process::commandLineTail());
}

bool CShredderApp::SplitCommandLine(std::string_view line) {
    return SplitCommandLineTokens(line,
                                  [this](std::string_view token) { return HandleArgument(token); });
}

bool CShredderApp::HandleArgument(std::string_view token) {
    if (token == "/s") {
        m_bScheduled = true;
        m_bExpectTaskName = true;
        return true;
    }
    if (m_bExpectTaskName) {
        m_bExpectTaskName = false;
        WriteTaskNameToLog(token);
        return true;
    }
    if (!token.empty() && token[0] == '/') {
        if (token.size() >= 2) {
            const int number = SwitchNumber(token.substr(2));
            switch (token[1]) {
                case 'O':
                    m_nOptMethod = number;
                    break;
                case 'D':
                    m_nOptDrive = number;
                    break;
                case 'F':
                    m_nOptFolder = number;
                    break;
                case 'R':
                    m_nOptRemove = number;
                    break;
                default:
                    break;
            }
        }
        return true;
    }
    try {
        m_Items.emplace_back(token);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// --- log ---

std::string CShredderApp::LogFilePath() const {
    std::string folder = GetProfileString("AppPath", "");
    if (folder.empty()) {
        // Without a recorded program folder the log goes beside the running program.
        std::string program = platform::process::modulePath();
        std::size_t cut = program.find_last_of('\\');
        if (cut == std::string::npos) {
            return {};
        }
        folder = program.substr(0, cut);
    }
    return folder + "\\log.txt";
}

void CShredderApp::WriteTaskNameToLog(std::string_view taskName) {
    WriteLogEntry("Task Name: " + WithoutControlCharacters(taskName));
}

void CShredderApp::AppendLog() {
    WriteLogEntry(m_strLogMessage);
}

void CShredderApp::WriteLogEntry(std::string_view text) {
    const std::string file = LogFilePath();
    const std::string problem = AppendLogEntry(file, text);
    if (problem.empty() || std::exchange(m_bLogFailureReported, true)) {
        return;
    }
    ShowMessageBox(FillPlaceholders(LangString("9088",
                                               "Could not write to the log file\n%s\n%e\n\nEntries "
                                               "of this run are missing from it."),
                                    {{"%s", file}, {"%e", problem}}),
                   box::kIconError, nullptr);
}

}  // namespace wipewell
