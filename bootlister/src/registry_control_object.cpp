#include "bootlister/registry_control_object.h"

#include "platform/com_string.h"
#include "platform/com_variant.h"

namespace bootlister {
namespace {

namespace com = platform::com;
namespace reg = platform::registry;
using com::HResult;
using Object = RegistryControlObject;
using Text = const std::string& (RegistryControl::*)() const;
using SetText = void (RegistryControl::*)(std::string);

constexpr std::uint16_t kGet = com::invokeKind::propertyGet;
constexpr std::uint16_t kPut = com::invokeKind::propertyPut;
constexpr std::uint16_t kCall = com::invokeKind::method;

// A registry failure raised with its description.
HResult raise(reg::Status status) {
    const std::string text(reg::describe(status));
    return com::raiseError(com::fromSystemError(reg::code(status)), com::toUtf16(text),
                           Object::errorSource);
}

template <Text get>
HResult getText(Object& self, com::Arguments& args, com::Variant& result) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    result = com::Variant::fromUtf8((self.control().*get)());
    return com::hr::ok;
}

template <SetText set>
HResult putText(Object& self, com::Arguments& args, com::Variant&) {
    com::AutoString text;
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    if (HResult r = args.putString(text); com::failed(r)) {
        return r;
    }
    (self.control().*set)(text.utf8());
    return com::hr::ok;
}

const com::Member<Object> kMembers[] = {
    {registry_dispid::rootKey, u"RootKey", kGet,
     [](Object& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         result = com::Variant::fromI4(static_cast<std::int32_t>(self.control().rootKey()));
         return com::hr::ok;
     }},
    {registry_dispid::rootKey, u"RootKey", kPut,
     [](Object& self, com::Arguments& args, com::Variant&) {
         std::int32_t value = 0;
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         if (HResult r = args.putI4(value); com::failed(r)) {
             return r;
         }
         self.control().setRootKey(static_cast<std::uint32_t>(value));
         return com::hr::ok;
     }},
    {registry_dispid::keyPath, u"KeyPath", kGet, getText<&RegistryControl::keyPath>},
    {registry_dispid::keyPath, u"KeyPath", kPut, putText<&RegistryControl::setKeyPath>},
    {registry_dispid::valueName, u"ValueName", kGet, getText<&RegistryControl::valueName>},
    {registry_dispid::valueName, u"ValueName", kPut, putText<&RegistryControl::setValueName>},
    {registry_dispid::valueData, u"ValueData", kGet, getText<&RegistryControl::valueData>},
    {registry_dispid::valueData, u"ValueData", kPut, putText<&RegistryControl::setValueData>},
    {registry_dispid::read, u"ReadValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = reg::Status::Success;
         std::string text = self.control().Read(&status);
         if (status != reg::Status::Success && status != reg::Status::FileNotFound) {
             return raise(status);
         }
         result = com::Variant::fromUtf8(text);  // a value that is not there reads as ""
         return com::hr::ok;
     }},
    {registry_dispid::remove, u"DeleteValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant&) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = self.control().Delete();
         return status == reg::Status::Success ? com::hr::ok : raise(status);
     }},
    {registry_dispid::write, u"WriteValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant&) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = self.control().Write();
         return status == reg::Status::Success ? com::hr::ok : raise(status);
     }},
};

}  // namespace

std::span<const com::Member<RegistryControlObject>> RegistryControlObject::members() {
    return kMembers;
}

}  // namespace bootlister
