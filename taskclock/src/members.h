// Dispatch table entries that call a dual interface's functions: each converts the
// arguments to the function's types and its result to a variant.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/com_dispatch.h"
#include "taskclock/taskclock.h"

namespace taskclock::members {

using com::Arguments;
using com::Variant;

// A value of a property as a variant: 16-bit integers as I2, dates as DATE, 32-bit integers
// and enumerations as I4, strings as BSTR (taken over), objects as DISPATCH.
template <class V>
Variant ToVariant(V value) {
    if constexpr (std::is_same_v<V, std::int16_t>) {
        return Variant::fromI2(value);
    } else if constexpr (std::is_same_v<V, double>) {
        return Variant::fromDate(value);
    } else if constexpr (std::is_same_v<V, com::BStr>) {
        return Variant::adoptString(value);
    } else if constexpr (std::is_pointer_v<V>) {
        Variant v = Variant::fromDispatch(value);
        if (value != nullptr) {
            value->release();  // the variant holds the reference the call handed out
        }
        return v;
    } else {
        return Variant::fromI4(static_cast<std::int32_t>(value));
    }
}

// The argument at `index` (the put value for SIZE_MAX) in the type V.
template <class V>
HResult FromArgument(Arguments& args, std::size_t index, V& out) {
    std::size_t at = index == SIZE_MAX ? args.count() : index;
    if constexpr (std::is_same_v<V, std::int16_t>) {
        return args.toI2(at, out);
    } else if constexpr (std::is_same_v<V, double>) {
        return args.toDate(at, out);
    } else {
        std::int32_t value = 0;
        HResult r = args.toI4(at, value);
        out = static_cast<V>(value);
        return r;
    }
}

// Short names for the kinds in the member tables.
inline constexpr auto kGet = com::invoke_kind::kPropertyGet;
inline constexpr auto kPut = com::invoke_kind::kPropertyPut;
inline constexpr auto kCall = com::invoke_kind::kMethod;

// Hands a collection's enumerator over `objects` to a NewEnum result.
template <class Interface, class List, class Object>
HResult HandEnumerator(const List& list, Object object, Variant* enumerator) {
    if (enumerator == nullptr) {
        return com::hr::kInvalidPointer;
    }
    std::vector<Variant> items;
    for (const auto& entry : list) {
        items.push_back(Variant::fromDispatch(static_cast<Interface*>(object(entry))));
    }
    *enumerator = Variant::fromUnknown(com::makeVariantEnum(std::move(items)).get());
    return com::hr::kOk;
}

template <class T, class V>
using Getter = HResult (T::*)(V*);
template <class T, class V>
using Setter = HResult (T::*)(V);

// A property get without arguments.
template <class T, class V, Getter<T, V> get>
HResult PropertyGet(T& self, Arguments& args, Variant& result) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    V value{};
    HResult r = (self.*get)(&value);
    if (com::succeeded(r)) {
        result = ToVariant(value);
    }
    return r;
}

// A property get with one 16-bit index.
template <class T, class V, HResult (T::*get)(std::int16_t, V*)>
HResult IndexedGet(T& self, Arguments& args, Variant& result) {
    std::int16_t index = 0;
    if (HResult r = args.expect(1); com::failed(r)) {
        return r;
    }
    if (HResult r = args.toI2(0, index); com::failed(r)) {
        return r;
    }
    V value{};
    HResult r = (self.*get)(index, &value);
    if (com::succeeded(r)) {
        result = ToVariant(value);
    }
    return r;
}

template <class T, class V, Setter<T, V> put>
HResult PropertyPut(T& self, Arguments& args, Variant&) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    if constexpr (std::is_same_v<V, com::BStr>) {
        com::AutoString value;
        if (HResult r = args.putString(value); com::failed(r)) {
            return r;
        }
        return (self.*put)(value.get());
    } else {
        V value{};
        if (HResult r = FromArgument(args, SIZE_MAX, value); com::failed(r)) {
            return r;
        }
        return (self.*put)(value);
    }
}

// A method without arguments and without a result.
template <class T, HResult (T::*call)()>
HResult Method(T& self, Arguments& args, Variant&) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    return (self.*call)();
}

// A method with one 16-bit index and without a result.
template <class T, HResult (T::*call)(std::int16_t)>
HResult IndexedMethod(T& self, Arguments& args, Variant&) {
    std::int16_t index = 0;
    if (HResult r = args.expect(1); com::failed(r)) {
        return r;
    }
    if (HResult r = args.toI2(0, index); com::failed(r)) {
        return r;
    }
    return (self.*call)(index);
}

// The collection enumerator.
template <class T>
HResult NewEnum(T& self, Arguments& args, Variant& result) {
    if (HResult r = args.expect(0); com::failed(r)) {
        return r;
    }
    return self.NewEnum(&result);
}

}  // namespace taskclock::members
