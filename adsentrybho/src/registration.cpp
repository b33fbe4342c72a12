// Registration as the library's installer does it, and the entry points of the product's
// uninstaller.
#include <initializer_list>
#include <utility>

#include "adsentrybho/adsentrybho.h"
#include "library.h"
#include "platform/com_server.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/webhost.h"

namespace adsentrybho {

namespace {

namespace reg = platform::registry;

// The marshaller of automation interfaces, which every dual interface names.
constexpr std::string_view kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";

std::string ClassKey() {
    return "CLSID\\" + com::toString(kClassId);
}
std::string HelperKey() {
    return std::string(platform::webhost::kHelperObjectsKey) + "\\" + com::toString(kClassId);
}

// Creates a key with its default value (none for an empty text) and its named values.
bool WriteKey(reg::Root root, const std::string& path, std::string_view value,
              std::initializer_list<std::pair<std::string_view, std::string_view>> named = {}) {
    const reg::Key key = reg::root(root).create(path);
    if (!key || (!value.empty() && key.setString("", value) != reg::Status::Success)) {
        return false;
    }
    for (const auto& [name, data] : named) {
        if (key.setString(name, data) != reg::Status::Success) {
            return false;
        }
    }
    return true;
}


bool RegisterTypeLibrary(const std::string& library, const std::string& folder) {
    const std::string version =
        "TypeLib\\" + com::toString(kLibraryId) + "\\" + std::string(kLibraryVersion);
    const std::string interface = "Interface\\" + com::toString(kInterfaceId);
    return WriteKey(reg::Root::ClassesRoot, version, kLibraryName) &&
           WriteKey(reg::Root::ClassesRoot, version + "\\0\\win32", library) &&
           WriteKey(reg::Root::ClassesRoot, version + "\\FLAGS", "0") &&
           WriteKey(reg::Root::ClassesRoot, version + "\\HELPDIR", folder) &&
           WriteKey(reg::Root::ClassesRoot, interface, kInterfaceName) &&
           WriteKey(reg::Root::ClassesRoot, interface + "\\ProxyStubClsid", kAutomationMarshaller) &&
           WriteKey(reg::Root::ClassesRoot, interface + "\\ProxyStubClsid32",
                    kAutomationMarshaller) &&
           WriteKey(reg::Root::ClassesRoot, interface + "\\TypeLib", com::toString(kLibraryId),
                    {{"Version", kLibraryVersion}});
}

// The registration script: both ProgIDs, the class key and the browser's helper-object key.
bool RegisterClass(const std::string& library) {
    const std::string clsid = com::toString(kClassId);
    const std::string progId(kProgId);
    const std::string independent(kVersionIndependentProgId);
    return WriteKey(reg::Root::ClassesRoot, progId, kClassName) &&
           WriteKey(reg::Root::ClassesRoot, progId + "\\CLSID", clsid) &&
           WriteKey(reg::Root::ClassesRoot, independent, kClassName) &&
           WriteKey(reg::Root::ClassesRoot, independent + "\\CLSID", clsid) &&
           WriteKey(reg::Root::ClassesRoot, independent + "\\CurVer", kProgId) &&
           WriteKey(reg::Root::ClassesRoot, ClassKey(), kClassName) &&
           WriteKey(reg::Root::ClassesRoot, ClassKey() + "\\ProgID", kProgId) &&
           WriteKey(reg::Root::ClassesRoot, ClassKey() + "\\VersionIndependentProgID",
                    kVersionIndependentProgId) &&
           WriteKey(reg::Root::ClassesRoot, ClassKey() + "\\Programmable", "") &&
           WriteKey(reg::Root::ClassesRoot, ClassKey() + "\\InprocServer32", library,
                    {{"ThreadingModel", "Apartment"}}) &&
           WriteKey(reg::Root::ClassesRoot, ClassKey() + "\\TypeLib", com::toString(kLibraryId)) &&
           WriteKey(reg::Root::LocalMachine, HelperKey(), "");
}

// Removes what the registration script wrote; the type library stays registered.
void UnregisterClass() {
    reg::root(reg::Root::ClassesRoot).deleteTree(kProgId);
    reg::root(reg::Root::ClassesRoot).deleteTree(kVersionIndependentProgId);
    reg::root(reg::Root::ClassesRoot).deleteTree(ClassKey());
    reg::root(reg::Root::LocalMachine).deleteTree(HelperKey());
}

// What the uninstaller asks for first: the browser's settings back, and the autostart value
// gone.
void UndoInstallation() {
    RestoreSavedSettings();
    reg::Key run = reg::root(reg::Root::LocalMachine).open(kRunKey, reg::Access::All);
    if (run) {
        run.deleteValue(kRunValue);
    }
    UnregisterClass();
}

}  // namespace

}  // namespace adsentrybho

namespace com = platform::com;

QV_COM_EXPORT com::HResult DllRegisterServer() {
    try {
        const std::string library = platform::process::modulePathOf(
            reinterpret_cast<const void*>(&DllRegisterServer));
        if (library.empty()) {
            return com::hr::kRegisterClass;
        }
        const std::string folder = library.substr(0, library.rfind('\\'));
        if (!adsentrybho::RegisterClass(library)) {
            return com::hr::kRegisterClass;
        }
        return adsentrybho::RegisterTypeLibrary(library, folder) ? com::hr::kOk
                                                                 : com::hr::kRegisterTypeLibrary;
    } catch (const std::exception&) {
        return com::hr::kRegisterClass;
    }
}

QV_COM_EXPORT com::HResult DllUnregisterServer() {
    try {
        adsentrybho::UndoInstallation();
    } catch (const std::exception&) {
        // Whatever could not be removed stays; the uninstaller goes on.
    }
    return com::hr::kOk;
}

// The uninstaller's first call: the steps of DllUnregisterServer, then DllUnregisterServer
// itself (whose restore finds the settings restored already).
QV_COM_EXPORT int UninstInitialize(std::uint32_t, std::uint32_t, std::uint32_t) {
    DllUnregisterServer();
    DllUnregisterServer();
    return 0;
}

QV_COM_EXPORT int UninstUnInitialize() {
    return 0;
}
