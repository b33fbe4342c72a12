/*
 * Exposes a RegistryControl to COM callers through a table of named members. A call carries its
 * arguments into a handler, which checks their count, works on self.Control() and either fills the
 * result or returns a failure code. The properties are plain state on the control, so a script
 * assigns RootKey, KeyPath and ValueName before it calls ReadValue, DeleteValue or WriteValue.
 */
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

constexpr std::uint16_t kGet = com::invoke_kind::kPropertyGet;
constexpr std::uint16_t kPut = com::invoke_kind::kPropertyPut;
constexpr std::uint16_t kCall = com::invoke_kind::kMethod;

// A registry failure raised with its description.
HResult Raise(reg::Status status) {
    // The status travels twice: as a system error code turned into an HResult, and as UTF-16 text
    // for the caller's error object.
    const std::string text(reg::describe(status));
    return com::raiseError(com::fromSystemError(reg::code(status)), com::toUtf16(text),
                           Object::errorSource);
}

// The accessor is a template argument, so this one body serves KeyPath, ValueName and ValueData.
template <Text get>
HResult GetText(Object& self, com::Arguments& args, com::Variant& result) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    result = com::Variant::fromUtf8((self.Control().*get)());
    return com::hr::kOk;
}

// The counterpart of GetText. The control is changed after both checks have passed, so a bad call
// leaves the old text in place.
template <SetText set>
HResult PutText(Object& self, com::Arguments& args, com::Variant&) {
    com::AutoString text;
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    if (HResult r = args.putString(text); com::failed(r)) {
        return r;
    }
    (self.Control().*set)(text.utf8());
    return com::hr::kOk;
}

// A property has two rows under one dispid, told apart by kGet and kPut. A new property needs both
// rows if scripts are to read and assign it.
const com::Member<Object> kMembers[] = {
    {registry_dispid::kRootKey, u"RootKey", kGet,
     [](Object& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         // The unsigned number is passed as a signed one with the same bits: 0x80000001 arrives as
         // -2147483647. The put below casts it back, so a value read here can be assigned again
         // unchanged.
         result = com::Variant::fromI4(static_cast<std::int32_t>(self.Control().RootKey()));
         return com::hr::kOk;
     }},
    {registry_dispid::kRootKey, u"RootKey", kPut,
     [](Object& self, com::Arguments& args, com::Variant&) {
         std::int32_t value = 0;
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         if (HResult r = args.putI4(value); com::failed(r)) {
             return r;
         }
         self.Control().SetRootKey(static_cast<std::uint32_t>(value));
         return com::hr::kOk;
     }},
    {registry_dispid::kKeyPath, u"KeyPath", kGet, GetText<&RegistryControl::KeyPath>},
    {registry_dispid::kKeyPath, u"KeyPath", kPut, PutText<&RegistryControl::SetKeyPath>},
    {registry_dispid::kValueName, u"ValueName", kGet, GetText<&RegistryControl::ValueName>},
    {registry_dispid::kValueName, u"ValueName", kPut, PutText<&RegistryControl::SetValueName>},
    {registry_dispid::kValueData, u"ValueData", kGet, GetText<&RegistryControl::ValueData>},
    {registry_dispid::kValueData, u"ValueData", kPut, PutText<&RegistryControl::SetValueData>},
    {registry_dispid::kRead, u"ReadValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = reg::Status::Success;
         std::string text = self.Control().Read(&status);
         // FileNotFound is let through, so a script can probe for a value without handling an
         // error. Other failures are raised.
         if (status != reg::Status::Success && status != reg::Status::FileNotFound) {
             return Raise(status);
         }
         result = com::Variant::fromUtf8(text);  // a value that is not there reads as ""
         return com::hr::kOk;
     }},
    {registry_dispid::kRemove, u"DeleteValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant&) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = self.Control().Delete();
         // Unlike ReadValue, a value that is not there raises an error here.
         return status == reg::Status::Success ? com::hr::kOk : Raise(status);
     }},
    {registry_dispid::kWrite, u"WriteValue", kCall,
     [](Object& self, com::Arguments& args, com::Variant&) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         reg::Status status = self.Control().Write();
         return status == reg::Status::Success ? com::hr::kOk : Raise(status);
     }},
};

}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const com::Member<RegistryControlObject>> RegistryControlObject::members() {
    return kMembers;
}

}  // namespace bootlister
