// The two start-up duties that tie the shredder to the desktop shell: the check that its
// context-menu handler is registered and installed, and the Recycle Bin verb that starts it.
#include "platform/fs.h"
#include "platform/registry.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace {

namespace reg = platform::registry;

// The context-menu handler's class, as its self-registration writes it.
constexpr std::string_view kMenuHandlerClassKey = "CLSID\\{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}";
// The verb on the Recycle Bin's class and its command.
constexpr std::string_view kRecycleBinVerbKey =
    "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Quorvane Grellon";

bool FileExists(const std::string& path) {
    platform::fs::Finder finder;
    platform::fs::FindData found;
    const bool exists = finder.first(path, found) == platform::fs::Error::None;
    finder.close();
    return exists;
}

}  // namespace

void CShredderApp::CheckContextMenuLibrary() {
    // Read access is all the check needs: a user without rights to change the classes still
    // has a working handler.
    const reg::Key handler = reg::root(reg::Root::ClassesRoot).open(kMenuHandlerClassKey);
    const bool installed = FileExists(m_szAppPath + "\\wipewellmenu.dll");
    if ((!handler || !installed) && !m_bScheduled) {
        ShowMessageBox(LangString("9059",
                                  "Couldn't access wipewellmenu.dll.\nUnfortunately, The program "
                                  "won't appeared in the context menu."),
                       box::kIconError, nullptr);
    }
    RegisterRecycleBinVerb();
}

void CShredderApp::RegisterRecycleBinVerb() {
    const std::string command =
        "\"" + GetProfileString("AppPath", "") + "\\wipewell.exe\" recycle";
    // Failures (no right to write the classes) are passed over.
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    if (const reg::Key verb = classes.create(kRecycleBinVerbKey)) {
        verb.setString("", LangString("12000", "Quorvane Shred Recycle Bin"));
    }
    if (const reg::Key run = classes.create(std::string(kRecycleBinVerbKey) + "\\command")) {
        run.setString("", command);
    }
}

}  // namespace wipewell
