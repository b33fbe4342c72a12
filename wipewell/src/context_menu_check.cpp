// STAND-IN until the context-menu check joins the program: the Recycle Bin verb, written at
// every start and after every language change.
#include "platform/registry.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

void CShredderApp::CheckContextMenuLibrary() {
    RegisterRecycleBinVerb();
}

void CShredderApp::RegisterRecycleBinVerb() {
    namespace reg = platform::registry;
    constexpr std::string_view kVerbKey =
        "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Quorvane Grellon";
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    if (reg::Key verb = classes.create(kVerbKey)) {
        verb.setString("", LangString("12000", "Quorvane Shred Recycle Bin"));
    }
    if (reg::Key command = classes.create(std::string(kVerbKey) + "\\command")) {
        command.setString("", "\"" + GetProfileString("AppPath", "") + "\\wipewell.exe\" recycle");
    }
}

}  // namespace wipewell
