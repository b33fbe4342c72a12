/*
 * Makes an object for each subkey of the helper-objects key and later lets the objects go. A
 * failure is recorded in that subkey's entry and loading goes on.
 */
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/webhost.h"

namespace platform::webhost {

namespace reg = platform::registry;

std::vector<HelperObject> loadHelperObjects(com::Unknown* site) {
    std::vector<HelperObject> helpers;
    const reg::Key key = reg::root(reg::Root::LocalMachine).open(kHelperObjectsKey);
    for (const std::string& name : key.subKeyNames()) {
        HelperObject helper;
        helper.classId = name;
        const std::optional<com::Guid> clsid = com::parseGuid(name);
        if (!clsid) {
            helper.result = com::hr::kInvalidClassString;
        } else {
            helper.result = com::createInstance(*clsid, helper.object);
            if (com::succeeded(helper.result)) {
                // If the object refuses the site, the entry holds both the failure and the object,
                // so releasing still reaches it.
                helper.result = helper.object->setSite(site);
            }
        }
        helpers.push_back(std::move(helper));
    }
    return helpers;
}

void releaseHelperObjects(std::vector<HelperObject>& helpers) {
    for (HelperObject& helper : helpers) {
        if (helper.object) {
            // The site is taken back while the object is still held, so it can drop its own
            // references first.
            helper.object->setSite(nullptr);
            helper.object.reset();
        }
    }
}

}  // namespace platform::webhost
