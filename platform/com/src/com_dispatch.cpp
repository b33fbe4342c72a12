/*
 * Carries late-bound calls in both directions. On the calling side, DispatchDriver packs arguments
 * through invoke() and turns a failed outcome into a DispatchError. On the serving side,
 * checkNamedArgs() tests the raw parameters, Arguments converts them and remembers the first cause
 * it reports, and finishCall() maps the method's result to what the caller receives. Error text
 * travels beside the result in a per-thread record, written by raiseError() and collected by
 * takeError(). Enumerators and type information are served from data the objects hold themselves.
 */
#include "platform/com_dispatch.h"

#include <algorithm>

namespace platform::com {

namespace {

// One record per thread, so raiseError() and the finishCall() that collects it must run on the
// same thread.
thread_local ErrorRecord t_error;

// Walks a constant list that clones share, each with its own position. The position stays between
// 0 and the list's size, which the subtraction in skip() relies on.
class ListEnum : public Implements<VariantEnum> {
  public:
    ListEnum(std::shared_ptr<const std::vector<Variant>> items, std::size_t position)
        : items_(std::move(items)), position_(position) {}

    HResult next(std::uint32_t count, Variant* out, std::uint32_t* fetched) override {
        // A null array is accepted only when nothing is asked for.
        if (out == nullptr && count > 0) {
            return hr::kInvalidPointer;
        }
        std::uint32_t done = 0;
        while (done < count && position_ < items_->size()) {
            out[done++] = (*items_)[position_++];
        }
        if (fetched != nullptr) {
            *fetched = done;
        }
        // A short batch is still a success: with 3 items left, next(5) stores 3 and returns
        // kOkFalse.
        return done == count ? hr::kOk : hr::kOkFalse;
    }
    HResult skip(std::uint32_t count) override {
        // Clamping to what is left keeps the position in range: at 2 of 5, skip(10) moves to 5 and
        // returns kOkFalse.
        std::size_t left = items_->size() - position_;
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? hr::kOk : hr::kOkFalse;
    }
    HResult reset() override {
        position_ = 0;
        return hr::kOk;
    }
    HResult clone(VariantEnum** copy) override {
        // The copy continues from the current position, not from the start.
        return hand(make<ListEnum>(items_, position_), copy);
    }

  private:
    std::shared_ptr<const std::vector<Variant>> items_;
    std::size_t position_;
};

class TableTypeInfo : public Implements<TypeInfo> {
  public:
    // Copies the descriptions, which live in the server's code, so the object outlives the
    // server's module.
    TableTypeInfo(const TypeDescription& type, std::vector<MemberAttributes> members)
        : type_{type.id, std::u16string(type.name), type.flags,
                static_cast<std::uint32_t>(members.size())},
          library_{type.library->id,           std::u16string(type.library->name),
                   std::u16string(type.library->helpString), type.library->majorVersion,
                   type.library->minorVersion, type.library->locale},
          members_(std::move(members)) {}

    HResult attributes(TypeAttributes* out) override { return copyTo(type_, out); }
    HResult member(std::uint32_t index, MemberAttributes* out) override {
        if (out == nullptr) {
            return hr::kInvalidPointer;
        }
        if (index >= members_.size()) {
            return hr::kBadIndex;
        }
        return copyTo(members_[index], out);
    }
    HResult idsOfNames(const char16_t* const* names, std::uint32_t count, DispId* ids) override {
        if (names == nullptr || ids == nullptr || count == 0) {
            return hr::kInvalidArgument;
        }
        // Filled before the search, so a name that isn't resolved leaves kUnknown and not a stale
        // id.
        std::fill_n(ids, count, dispid::kUnknown);
        std::u16string_view wanted(names[0], terminatedLength(names[0]));
        for (const auto& m : members_) {
            if (text::equalNoCase(m.name, wanted)) {
                ids[0] = m.id;
                // Only member names can be resolved; further names stand for parameters, which the
                // table doesn't hold. With count 3, ids[0] gets the member's id, the other two
                // stay kUnknown and the result is kUnknownName.
                return count == 1 ? hr::kOk : hr::kUnknownName;
            }
        }
        return hr::kUnknownName;
    }
    HResult library(LibraryAttributes* out) override { return copyTo(library_, out); }

  private:
    template <class T>
    static HResult copyTo(const T& value, T* out) {
        if (out == nullptr) {
            return hr::kInvalidPointer;
        }
        *out = value;
        return hr::kOk;
    }

    // Must stay declared before members_: the constructor reads members.size() for this field, and
    // members_ then takes the vector by move. In the opposite order the count would be read from a
    // moved-from vector.
    TypeAttributes type_;
    LibraryAttributes library_;
    std::vector<MemberAttributes> members_;
};

}  // namespace

Ptr<TypeInfo> makeTypeInfo(const TypeDescription& type, std::vector<MemberAttributes> members) {
    return make<TableTypeInfo>(type, std::move(members));
}

Ptr<VariantEnum> makeVariantEnum(std::vector<Variant> items) {
    return make<ListEnum>(std::make_shared<const std::vector<Variant>>(std::move(items)), 0);
}

// Returns the code it was given, so a method can record the text and return in one statement. An
// earlier record on this thread is replaced.
HResult raiseError(HResult code, std::u16string_view description, std::u16string_view source) {
    t_error.code = code;
    t_error.description = description;
    t_error.source = source;
    return code;
}

void clearError() {
    t_error = ErrorRecord{};
}

std::optional<ErrorRecord> takeError(HResult code) {
    // The code must match, so text left by some other failure isn't attached to this one. Success
    // never takes a record.
    if (t_error.code != code || code == hr::kOk) {
        return std::nullopt;
    }
    ErrorRecord record = std::move(t_error);
    // A moved-from record keeps its code, so without this a later failure with the same code would
    // pick up an emptied record.
    clearError();
    return record;
}

std::string CallOutcome::description() const {
    // The server's own text wins only for a raised exception that has one; otherwise the code is
    // described.
    if (result == hr::kException && !exception.description.empty()) {
        return exception.description.utf8();
    }
    return describe(error());
}

// Takes arguments in natural order and passes them last first, as the dispatch interface expects:
// (a, b) arrives as [b, a]. For a property put the new value must be the last of `args`, so that
// it lands in args[0].
CallOutcome invoke(Dispatch& object, DispId id, std::uint16_t kind, std::span<const Variant> args) {
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DispId putName = dispid::kPropertyPut;
    DispParams params;
    params.args = reversed.empty() ? nullptr : reversed.data();
    params.argCount = static_cast<std::uint32_t>(reversed.size());
    // A put marks args[0] as the named new value. The pointer refers to a local, so it is good
    // only until the call returns.
    if ((kind & (invoke_kind::kPropertyPut | invoke_kind::kPropertyPutRef)) != 0) {
        params.namedArgs = &putName;
        params.namedArgCount = 1;
    }
    CallOutcome outcome;
    outcome.result =
        object.invoke(id, kind, &params, &outcome.value, &outcome.exception, &outcome.argError);
    return outcome;
}

// The base class is built first and reads `description` before the member takes it by move, so
// what() gets the full text.
DispatchError::DispatchError(HResult code, std::string description, std::string source)
    : std::runtime_error(description.empty() ? com::describe(code) : description),
      code_(code),
      description_(std::move(description)),
      source_(std::move(source)) {}

Variant DispatchDriver::call(DispId id, std::initializer_list<Variant> args) const {
    // Both kinds are offered, so the object may answer with a method or a property read.
    return run(id, invoke_kind::kMethod | invoke_kind::kPropertyGet, args);
}

Variant DispatchDriver::get(DispId id, std::initializer_list<Variant> args) const {
    return run(id, invoke_kind::kPropertyGet, args);
}

void DispatchDriver::put(DispId id, Variant value, std::initializer_list<Variant> args) const {
    std::vector<Variant> all(args);
    // The value goes after the indexes; invoke() reverses the list and puts it first, where
    // Arguments::putValue() reads it.
    all.push_back(std::move(value));
    run(id, invoke_kind::kPropertyPut, all);
}

Variant DispatchDriver::run(DispId id, std::uint16_t kind, std::span<const Variant> args) const {
    if (!object_) {
        throw DispatchError(hr::kInvalidPointer, {}, {});
    }
    CallOutcome outcome = invoke(*object_, id, kind, args);
    if (!outcome.ok()) {
        // The exception fields count only when the object raised one. Otherwise the empty
        // description makes DispatchError describe the code.
        bool raised = outcome.result == hr::kException;
        throw DispatchError(outcome.error(), raised ? outcome.exception.description.utf8() : "",
                            raised ? outcome.exception.source.utf8() : "");
    }
    return std::move(outcome.value);
}

// On a put, count_ leaves out the new value: two indexes and a value give argCount 3 and count_ 2.
Arguments::Arguments(const DispParams& params, bool propertyPut)
    : params_(params),
      count_(propertyPut && params.argCount > 0 ? params.argCount - 1 : params.argCount),
      put_(propertyPut) {}

bool Arguments::given(std::size_t index) const {
    return index < count_ && !at(index).isMissing();
}

// Undoes the reversal: with argCount 3, index 0 reads args[2]. The index isn't checked here, so
// test it with given() or expect() first.
const Variant& Arguments::at(std::size_t index) const {
    return params_.args[params_.argCount - 1 - index];
}

const Variant& Arguments::putValue() const {
    return params_.args[0];
}

// Checks the count first and then that no required argument was passed as missing. Optional ones
// aren't looked at; ask given() before converting them.
HResult Arguments::expect(std::size_t required, std::size_t optional) {
    if (put_ && params_.argCount == 0) {
        fault_ = hr::kParamNotOptional;
        return fault_;
    }
    if (count_ < required || count_ > required + optional) {
        fault_ = hr::kBadParamCount;
        return fault_;
    }
    for (std::size_t i = 0; i < required; ++i) {
        if (at(i).isMissing()) {
            fault_ = hr::kParamNotOptional;
            // Positions are reported in the caller's reversed array: the first of three arguments
            // is position 2.
            faultPosition_ = static_cast<std::uint32_t>(params_.argCount - 1 - i);
            return fault_;
        }
    }
    return hr::kOk;
}

// On a put, the index equal to count_ stands for the new value, so a property with two indexes
// converts its value with index 2. A failure is remembered for finishCall().
HResult Arguments::convert(std::size_t index, VarType type, Variant& out) {
    bool isPut = put_ && index == count_;
    if (!isPut && index >= count_) {
        fault_ = hr::kParamNotOptional;
        return fault_;
    }
    const Variant& in = isPut ? putValue() : at(index);
    HResult r = changeType(in, type, out);
    if (failed(r)) {
        fault_ = r;
        faultPosition_ = static_cast<std::uint32_t>(isPut ? 0 : params_.argCount - 1 - index);
    }
    return r;
}

// `out` changes only on success. The callback gets a modifiable variant so that toString() and
// toDispatch() can detach the contents without another copy or reference.
template <class T, class Take>
HResult Arguments::take(std::size_t index, VarType type, T& out, Take takeValue) {
    Variant v;
    HResult r = convert(index, type, v);
    if (succeeded(r)) {
        out = takeValue(v);
    }
    return r;
}

HResult Arguments::toI2(std::size_t index, std::int16_t& out) {
    return take(index, VarType::I2, out, [](Variant& v) { return v.i2(); });
}

HResult Arguments::toI4(std::size_t index, std::int32_t& out) {
    return take(index, VarType::I4, out, [](Variant& v) { return v.i4(); });
}

HResult Arguments::toDate(std::size_t index, double& out) {
    return take(index, VarType::Date, out, [](Variant& v) { return v.date(); });
}

HResult Arguments::toString(std::size_t index, AutoString& out) {
    return take(index, VarType::String, out,
                [](Variant& v) { return AutoString::adopt(v.detachString()); });
}

HResult Arguments::toDispatch(std::size_t index, Ptr<Dispatch>& out) {
    return take(index, VarType::Dispatch, out,
                [](Variant& v) { return Ptr<Dispatch>::adopt(v.detachDispatch()); });
}

namespace detail {

// A put must carry exactly one named argument, the new value; other calls may carry none.
HResult checkNamedArgs(const DispParams& params, bool put) {
    if (params.argCount > 0 && params.args == nullptr) {
        return hr::kInvalidPointer;
    }
    if (put) {
        if (params.namedArgCount != 1 || params.namedArgs == nullptr ||
            params.namedArgs[0] != dispid::kPropertyPut || params.argCount == 0) {
            return hr::kParamNotOptional;
        }
        return hr::kOk;
    }
    return params.namedArgCount == 0 ? hr::kOk : hr::kNoNamedArgs;
}

HResult finishCall(HResult result, const Arguments& args, std::u16string_view source,
                   ExceptionInfo* exception, std::uint32_t* argError) {
    if (succeeded(result)) {
        return result;
    }
    // A result equal to the remembered fault is an argument error and goes back as it is, with its
    // position and without an exception.
    if (result == args.fault()) {
        if (argError != nullptr) {
            *argError = args.faultPosition();
        }
        return result;
    }
    // Taken even when the caller wants no details, so the record doesn't linger for a later call.
    auto record = takeError(result);
    if (exception == nullptr) {
        return result;
    }
    *exception = ExceptionInfo{};
    exception->scode = result;
    if (record) {
        exception->source = AutoString(record->source.empty() ? source : record->source);
        exception->description = AutoString(record->description);
    } else {
        exception->source = AutoString(source);
        exception->description = AutoString::fromUtf8(describe(result));
    }
    // The original code now sits in scode; the return value only says that the details are in
    // `exception`.
    return hr::kException;
}

}  // namespace detail

}  // namespace platform::com
