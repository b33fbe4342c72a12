#include "registration.h"

#include "platform/machine.h"
#include "platform/registry.h"
#include "wipewellmenu/wipewellmenu.h"

namespace wipewellmenu {

namespace {

namespace com = platform::com;
namespace reg = platform::registry;

std::string ClassKey() {
    return "CLSID\\" + com::toString(kClassId);
}
std::string HandlerKey(std::string_view owner) {
    return std::string(owner) + "\\shellex\\ContextMenuHandlers\\" + std::string(kHandlerName);
}

bool IsNtFamily() {
    return platform::machine::current().osVersion().isNtFamily();
}

// Creates (or opens) the key for writing and sets the string value `name`.
bool WriteValue(reg::Root root, const std::string& key, std::string_view name,
                std::string_view data) {
    const reg::Key opened = reg::root(root).create(key, reg::Access::Write);
    return opened && opened.setString(name, data) == reg::Status::Success;
}

}  // namespace

com::HResult RegisterServer(const std::string& library) {
    const std::string clsid = com::toString(kClassId);
    const std::string server = ClassKey() + "\\InProcServer32";
    const bool written =
        WriteValue(reg::Root::ClassesRoot, ClassKey(), "", kHandlerName) &&
        WriteValue(reg::Root::ClassesRoot, server, "", library) &&
        WriteValue(reg::Root::ClassesRoot, server, "ThreadingModel", "Apartment") &&
        WriteValue(reg::Root::ClassesRoot, HandlerKey("*"), "", clsid) &&
        WriteValue(reg::Root::ClassesRoot, HandlerKey("Folder"), "", clsid) &&
        (!IsNtFamily() ||
         WriteValue(reg::Root::LocalMachine, std::string(kApprovedKey), clsid, kHandlerName));
    return written ? com::hr::kOk : com::hr::kRegisterClass;
}

com::HResult UnregisterServer() {
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    for (const std::string& key : {ClassKey() + "\\InProcServer32", ClassKey(), HandlerKey("*"),
                                   HandlerKey("Folder")}) {
        if (classes.deleteSubKey(key) != reg::Status::Success) {
            return com::hr::kRegisterClass;
        }
    }
    if (IsNtFamily()) {
        const reg::Key approved =
            reg::root(reg::Root::LocalMachine).open(kApprovedKey, reg::Access::SetValue);
        if (approved) {
            approved.deleteValue(com::toString(kClassId));
        }
    }
    return com::hr::kOk;
}

}  // namespace wipewellmenu
