// Automation: objects called by member number (dispatch identifier) with variant arguments,
// errors raised to the caller with a description, and enumerators of variants.
//
// Calling convention of Dispatch::invoke, as on the desktop system: the arguments stand in
// `DispParams::args` in reverse order (the last argument first); a property put passes the
// new value as the one named argument dispid::propertyPut. A member that fails with an
// error of its own returns hr::exception and fills the ExceptionInfo with the error's code
// (`scode`), source and description. Clients use invoke() or DispatchDriver below, which
// hide the order; servers use Arguments and invokeMember.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/text.h"

namespace platform::com {

using DispId = std::int32_t;

namespace dispid {
// The default member.
inline constexpr DispId kValue = 0;
inline constexpr DispId kUnknown = -1;
// The named argument that carries a property put's new value.
inline constexpr DispId kPropertyPut = -3;
// The member that returns an enumerator of a collection.
inline constexpr DispId kNewEnum = -4;
}  // namespace dispid

// What an invoke asks for; a client may combine method and propertyGet.
namespace invoke_kind {
inline constexpr std::uint16_t kMethod = 1;
inline constexpr std::uint16_t kPropertyGet = 2;
inline constexpr std::uint16_t kPropertyPut = 4;
inline constexpr std::uint16_t kPropertyPutRef = 8;
}  // namespace invokeKind

struct DispParams {
    Variant* args = nullptr;  // last argument first
    DispId* namedArgs = nullptr;
    std::uint32_t argCount = 0;
    std::uint32_t namedArgCount = 0;
};

// The error a member raised.
struct ExceptionInfo {
    std::uint16_t code = 0;
    AutoString source;
    AutoString description;
    AutoString helpFile;
    std::uint32_t helpContext = 0;
    HResult scode = hr::kOk;
};

struct Dispatch : Unknown {
    static constexpr Guid iid = makeGuid("{00020400-0000-0000-C000-000000000046}");
    using Base = Unknown;

    // How many type descriptions the object offers (0 or 1) and the description itself.
    virtual HResult typeInfoCount(std::uint32_t* count) = 0;
    virtual HResult typeInfo(std::uint32_t index, Unknown** info) = 0;
    // The dispatch identifiers of a member name (names[0]); an unknown name gives
    // hr::unknownName and dispid::unknown.
    virtual HResult idsOfNames(const char16_t* const* names, std::uint32_t count, DispId* ids) = 0;
    // Calls member `id`. `result`, `exception` and `argError` may be null when not wanted;
    // `argError` receives the position in `params.args` of an argument that could not be
    // converted.
    virtual HResult invoke(DispId id, std::uint16_t kind, DispParams* params, Variant* result,
                           ExceptionInfo* exception, std::uint32_t* argError) = 0;
};

struct VariantEnum : Unknown {
    static constexpr Guid iid = makeGuid("{00020404-0000-0000-C000-000000000046}");
    using Base = Unknown;

    // Copies up to `count` items into `items`; okFalse when fewer were left.
    virtual HResult next(std::uint32_t count, Variant* items, std::uint32_t* fetched) = 0;
    virtual HResult skip(std::uint32_t count) = 0;
    virtual HResult reset() = 0;
    virtual HResult clone(VariantEnum** copy) = 0;
};

// An enumerator over a fixed list of items (a collection's snapshot).
Ptr<VariantEnum> makeVariantEnum(std::vector<Variant> items);

// ---- Type descriptions -----------------------------------------------------------------

// What a type library says of an interface, for a client that inspects an object rather
// than calling it by numbers it already knows.
namespace type_flag {
inline constexpr std::uint16_t kHidden = 0x10;
inline constexpr std::uint16_t kDual = 0x40;
inline constexpr std::uint16_t kNonExtensible = 0x80;
inline constexpr std::uint16_t kOleAutomation = 0x100;
}  // namespace typeFlag

// A type library, as a server describes it in its code.
struct LibraryDescription {
    std::u16string_view name;
    Guid id;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;
    std::u16string_view helpString;
};

// An interface of a type library, as a server describes it in its code.
struct TypeDescription {
    std::u16string_view name;
    Guid id;
    std::uint16_t flags = 0;  // typeFlag bits
    const LibraryDescription* library = nullptr;
};

// What a client reads back; the texts are copies the client owns.
struct TypeAttributes {
    Guid id;
    std::u16string name;
    std::uint16_t flags = 0;
    std::uint32_t memberCount = 0;
};
struct LibraryAttributes {
    Guid id;
    std::u16string name;
    std::u16string helpString;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;
};
// One entry of the interface: a method, a property get or a property put (a property with
// both has two entries with the same identifier).
struct MemberAttributes {
    DispId id = dispid::kUnknown;
    std::u16string name;
    std::uint16_t kind = 0;  // one of invokeKind
    bool hidden = false;
};

struct TypeInfo : Unknown {
    static constexpr Guid iid = makeGuid("{00020401-0000-0000-C000-000000000046}");
    using Base = Unknown;

    virtual HResult attributes(TypeAttributes* out) = 0;
    // The entry at `index` (0 to memberCount - 1); hr::badIndex past the end.
    virtual HResult member(std::uint32_t index, MemberAttributes* out) = 0;
    // As Dispatch::idsOfNames.
    virtual HResult idsOfNames(const char16_t* const* names, std::uint32_t count, DispId* ids) = 0;
    // The library that holds the interface.
    virtual HResult library(LibraryAttributes* out) = 0;
};

// A type description over `members`; `type.library` must not be null.
Ptr<TypeInfo> makeTypeInfo(const TypeDescription& type, std::vector<MemberAttributes> members);

// The error of the last failing member on this thread, for the automation layer to hand to
// its caller: a member that wants a description of its own sets it before it returns the
// failure. Each module (program or library) keeps its own; across modules errors travel in
// the ExceptionInfo of invoke.
struct ErrorRecord {
    HResult code = hr::kOk;
    std::u16string source;
    std::u16string description;
};
// Records the error and returns `code`, so a member can write `return raiseError(...)`.
HResult raiseError(HResult code, std::u16string_view description, std::u16string_view source);
void clearError();
// The recorded error when it is about `code`, and forgets it.
std::optional<ErrorRecord> takeError(HResult code);

// ---- Client side ---------------------------------------------------------------------

struct CallOutcome {
    HResult result = hr::kOk;  // what invoke returned
    Variant value;
    ExceptionInfo exception;
    std::uint32_t argError = 0;

    bool ok() const { return succeeded(result); }
    // The error behind a failure: the member's own code for hr::exception.
    HResult error() const { return result == hr::kException ? exception.scode : result; }
    // The member's description, else the runtime's text for error().
    std::string description() const;
};

// Calls a member with `args` in their natural order. For a property put the last argument
// is the new value.
CallOutcome invoke(Dispatch& object, DispId id, std::uint16_t kind, std::span<const Variant> args);

// A failed automation call, as the client class library raises it.
class DispatchError : public std::runtime_error {
  public:
    DispatchError(HResult code, std::string description, std::string source);
    HResult code() const { return code_; }
    // The description the object gave; empty when it gave none.
    const std::string& description() const { return description_; }
    const std::string& source() const { return source_; }

  private:
    HResult code_;
    std::string description_;
    std::string source_;
};

// An automation client bound to one object at a time; every failing call throws
// DispatchError.
class DispatchDriver {
  public:
    DispatchDriver() = default;
    explicit DispatchDriver(Ptr<Dispatch> object) : object_(std::move(object)) {}

    // Binds the driver to `object`, releasing the one bound before.
    void attach(Ptr<Dispatch> object) { object_ = std::move(object); }
    void release() { object_.reset(); }
    Dispatch* get() const { return object_.get(); }
    bool attached() const { return static_cast<bool>(object_); }

    Variant call(DispId id, std::initializer_list<Variant> args = {}) const;
    Variant get(DispId id, std::initializer_list<Variant> args = {}) const;
    void put(DispId id, Variant value, std::initializer_list<Variant> args = {}) const;

  private:
    Variant run(DispId id, std::uint16_t kind, std::span<const Variant> args) const;

    Ptr<Dispatch> object_;
};

// ---- Server side ---------------------------------------------------------------------

// The arguments of one call in their natural order, with conversions that record which
// argument failed.
class Arguments {
  public:
    Arguments(const DispParams& params, bool propertyPut);

    std::size_t count() const { return count_; }
    // The argument at `index` is there and not left out.
    bool given(std::size_t index) const;
    const Variant& at(std::size_t index) const;
    // The new value of a property put.
    const Variant& putValue() const;

    // Fails with hr::badParamCount unless between `required` and `required + optional`
    // arguments were passed, and with hr::paramNotOptional when a required one was left out.
    HResult expect(std::size_t required, std::size_t optional = 0);
    HResult toI2(std::size_t index, std::int16_t& out);
    HResult toI4(std::size_t index, std::int32_t& out);
    HResult toDate(std::size_t index, double& out);
    HResult toString(std::size_t index, AutoString& out);
    HResult toDispatch(std::size_t index, Ptr<Dispatch>& out);
    // The same for the put value.
    HResult putI2(std::int16_t& out) { return toI2(count_, out); }
    HResult putI4(std::int32_t& out) { return toI4(count_, out); }
    HResult putDate(double& out) { return toDate(count_, out); }
    HResult putString(AutoString& out) { return toString(count_, out); }

    // The argument error recorded by the conversions: its code and position in `args`.
    HResult fault() const { return fault_; }
    std::uint32_t faultPosition() const { return faultPosition_; }

  private:
    HResult convert(std::size_t index, VarType type, Variant& out);
    template <class T, class Take>
    HResult take(std::size_t index, VarType type, T& out, Take takeValue);

    const DispParams& params_;
    std::size_t count_;  // without the put value
    bool put_;
    HResult fault_ = hr::kOk;
    std::uint32_t faultPosition_ = 0;
};

// One member of an object's dispatch table.
template <class T>
struct Member {
    DispId id;
    std::u16string_view name;
    std::uint16_t kind;  // one of invokeKind
    HResult (*call)(T& object, Arguments& args, Variant& result);
};

namespace detail {
HResult checkNamedArgs(const DispParams& params, bool put);
// Turns a member's result into what invoke returns.
HResult finishCall(HResult result, const Arguments& args, std::u16string_view source,
                   ExceptionInfo* exception, std::uint32_t* argError);
}  // namespace detail

// Dispatch::invoke for an object described by `table`; `source` names the object in the
// errors it raises ("TaskScheduler.Job"). A put asks for a put member; a get for a get
// member or a method; a method call for a method or a get member.
template <class T>
HResult invokeMember(T& object, std::span<const Member<T>> table, std::u16string_view source,
                     DispId id, std::uint16_t kind, DispParams* params, Variant* result,
                     ExceptionInfo* exception, std::uint32_t* argError) {
    const Member<T>* member = nullptr;
    for (const auto& m : table) {
        if (m.id != id) {
            continue;
        }
        bool wanted = (kind & (invoke_kind::kPropertyPut | invoke_kind::kPropertyPutRef)) != 0
                          ? m.kind == invoke_kind::kPropertyPut
                          : (kind & (invoke_kind::kMethod | invoke_kind::kPropertyGet)) != 0 &&
                                m.kind != invoke_kind::kPropertyPut;
        if (wanted) {
            member = &m;
            break;
        }
    }
    if (member == nullptr) {
        return hr::kMemberNotFound;
    }
    DispParams none;
    const DispParams& p = params != nullptr ? *params : none;
    bool put = member->kind == invoke_kind::kPropertyPut;
    if (HResult named = detail::checkNamedArgs(p, put); failed(named)) {
        return named;
    }
    Arguments args(p, put);
    Variant value;
    clearError();
    HResult hr = member->call(object, args, value);
    if (succeeded(hr) && result != nullptr) {
        *result = std::move(value);
    }
    return detail::finishCall(hr, args, source, exception, argError);
}

// Dispatch::idsOfNames for an object described by `table`: member names compared without
// case; parameter names are not known.
template <class T>
HResult namesOfMembers(std::span<const Member<T>> table, const char16_t* const* names,
                       std::uint32_t count, DispId* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return hr::kInvalidArgument;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        ids[i] = dispid::kUnknown;
    }
    for (const auto& m : table) {
        if (text::equalNoCase(m.name, std::u16string_view(names[0], terminatedLength(names[0])))) {
            ids[0] = m.id;
            return count == 1 ? hr::kOk : hr::kUnknownName;
        }
    }
    return hr::kUnknownName;
}

// The type description of an object described by `table`: the methods and properties in
// table order, the enumerator member hidden.
template <class T>
Ptr<TypeInfo> describeMembers(const TypeDescription& type, std::span<const Member<T>> table) {
    std::vector<MemberAttributes> members;
    members.reserve(table.size());
    for (const auto& m : table) {
        members.push_back({m.id, std::u16string(m.name), m.kind, m.id == dispid::kNewEnum});
    }
    return makeTypeInfo(type, std::move(members));
}

// Implements Dispatch for `Derived`, which offers `Interfaces` (the first a dual interface)
// and describes its members in `static std::span<const Member<Derived>> members()` and its
// error source in `static constexpr std::u16string_view errorSource`. A Derived that also
// has `static constexpr TypeDescription typeDescription` offers one type description.
template <class Derived, class... Interfaces>
class AutomationObject : public Implements<Interfaces...> {
  public:
    HResult typeInfoCount(std::uint32_t* count) override {
        if (count == nullptr) {
            return hr::kInvalidPointer;
        }
        *count = described() ? 1 : 0;
        return hr::kOk;
    }
    HResult typeInfo(std::uint32_t index, Unknown** info) override {
        if (info == nullptr) {
            return hr::kInvalidPointer;
        }
        *info = nullptr;
        if constexpr (requires { Derived::kTypeDescription; }) {
            if (index == 0) {
                return hand(describeMembers(Derived::kTypeDescription, Derived::members()), info);
            }
        }
        return hr::kBadIndex;
    }
    HResult idsOfNames(const char16_t* const* names, std::uint32_t count, DispId* ids) override {
        return namesOfMembers(Derived::members(), names, count, ids);
    }
    HResult invoke(DispId id, std::uint16_t kind, DispParams* params, Variant* result,
                   ExceptionInfo* exception, std::uint32_t* argError) override {
        return invokeMember(static_cast<Derived&>(*this), Derived::members(), Derived::errorSource,
                            id, kind, params, result, exception, argError);
    }

  private:
    static constexpr bool described() { return requires { Derived::kTypeDescription; }; }
};

}  // namespace platform::com
