// A minimal component object runtime: result codes, class and interface identifiers,
// reference-counted interfaces and the helpers that implement them.
//
// Interfaces are structs of pure virtual functions deriving from com::Unknown; each carries
// its identifier in a static member `iid` and names its base interface `Base`, so a
// query for any interface up the chain finds the object:
//
//     struct Counter : com::Unknown {
//         static constexpr com::Guid iid = com::makeGuid("{...}");
//         using Base = com::Unknown;
//         virtual com::HResult next(std::int32_t* value) = 0;
//     };
//     class CounterImpl : public com::Implements<Counter> { ... };
//     com::Ptr<CounterImpl> c = com::make<CounterImpl>();
//
// Objects and interfaces cross the boundary between a program and the shared libraries it
// loads; both sides are built from these headers with the same compiler, so the layout of
// every interface is the same on both sides.
#pragma once

#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform::com {

// Result of a call: negative values are failures, the others successes. The numbers are
// those of the desktop system, so callers may compare them and pass them on unchanged.
using HResult = std::int32_t;

constexpr HResult makeResult(std::uint32_t bits) {
    return static_cast<HResult>(bits);
}
constexpr bool succeeded(HResult hr) {
    return hr >= 0;
}
constexpr bool failed(HResult hr) {
    return hr < 0;
}
// The failure that stands for a system error code (file not found = 2, ...).
constexpr HResult fromSystemError(std::uint32_t code) {
    return code == 0 ? 0 : makeResult((code & 0xFFFFu) | 0x80070000u);
}

namespace hr {
inline constexpr HResult kOk = 0;
inline constexpr HResult kOkFalse = 1;
inline constexpr HResult kNotImplemented = makeResult(0x80004001u);
inline constexpr HResult kNoInterface = makeResult(0x80004002u);
inline constexpr HResult kInvalidPointer = makeResult(0x80004003u);
inline constexpr HResult kAborted = makeResult(0x80004004u);
inline constexpr HResult kFail = makeResult(0x80004005u);
inline constexpr HResult kUnexpected = makeResult(0x8000FFFFu);
inline constexpr HResult kAccessDenied = makeResult(0x80070005u);
inline constexpr HResult kOutOfMemory = makeResult(0x8007000Eu);
inline constexpr HResult kInvalidArgument = makeResult(0x80070057u);
inline constexpr HResult kFileNotFound = makeResult(0x80070002u);
inline constexpr HResult kPathNotFound = makeResult(0x80070003u);
inline constexpr HResult kFileExists = makeResult(0x80070050u);
inline constexpr HResult kInvalidName = makeResult(0x8007007Bu);
inline constexpr HResult kModuleNotFound = makeResult(0x8007007Eu);
inline constexpr HResult kProcedureNotFound = makeResult(0x8007007Fu);
// A library's entry refused to be loaded into the process.
inline constexpr HResult kDllInitFailed = makeResult(0x8007045Au);
// Class objects and creation.
inline constexpr HResult kNoAggregation = makeResult(0x80040110u);
inline constexpr HResult kClassNotAvailable = makeResult(0x80040111u);
inline constexpr HResult kClassNotRegistered = makeResult(0x80040154u);
inline constexpr HResult kInvalidClassString = makeResult(0x800401F3u);
inline constexpr HResult kLibraryNotFound = makeResult(0x800401F8u);
inline constexpr HResult kErrorInLibrary = makeResult(0x800401F9u);
// Self-registration.
inline constexpr HResult kRegisterTypeLibrary = makeResult(0x80040200u);
inline constexpr HResult kRegisterClass = makeResult(0x80040201u);
// Automation calls.
inline constexpr HResult kUnknownInterface = makeResult(0x80020001u);
inline constexpr HResult kMemberNotFound = makeResult(0x80020003u);
inline constexpr HResult kParamNotFound = makeResult(0x80020004u);
inline constexpr HResult kTypeMismatch = makeResult(0x80020005u);
inline constexpr HResult kUnknownName = makeResult(0x80020006u);
inline constexpr HResult kNoNamedArgs = makeResult(0x80020007u);
inline constexpr HResult kBadVarType = makeResult(0x80020008u);
inline constexpr HResult kException = makeResult(0x80020009u);
inline constexpr HResult kOverflow = makeResult(0x8002000Au);
inline constexpr HResult kBadIndex = makeResult(0x8002000Bu);
inline constexpr HResult kBadParamCount = makeResult(0x8002000Eu);
inline constexpr HResult kParamNotOptional = makeResult(0x8002000Fu);
}  // namespace hr

// An English description of a result code ("Class not registered"); the hexadecimal
// number for codes the runtime has no text for.
std::string describe(HResult hr);

// A 128-bit class, interface or library identifier.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    constexpr auto operator<=>(const Guid&) const = default;
    constexpr bool operator==(const Guid&) const = default;
};

namespace detail {
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
constexpr std::optional<Guid> parseGuid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t pos = 0;
    for (std::size_t b = 0; b < 16; ++b) {
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-') {
                return std::nullopt;
            }
            ++pos;
        }
        int hi = hexDigit(text[pos]);
        int lo = hexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes[b] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    Guid g;
    g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        g.data4[i] = bytes[8 + i];
    }
    return g;
}
}  // namespace detail

// An identifier written in its usual text form; a malformed text does not compile.
consteval Guid makeGuid(std::string_view text) {
    auto g = detail::parseGuid(text);
    if (!g) {
        throw "malformed identifier";
    }
    return *g;
}

// Parses an identifier at run time (braces optional); empty when malformed.
inline std::optional<Guid> parseGuid(std::string_view text) {
    return detail::parseGuid(text);
}

// "{455D2573-6E49-4366-B5C9-F36E247BADBE}": upper case, with braces.
std::string toString(const Guid& guid);

// The root of every interface.
struct Unknown {
    static constexpr Guid iid = makeGuid("{00000000-0000-0000-C000-000000000046}");

    // Hands out the object's interface `iid` with a new reference, or noInterface and null.
    virtual HResult queryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

  protected:
    // Objects go with their last reference (release), never through an interface pointer.
    virtual ~Unknown() = default;
};

// Owns one reference to an interface.
template <class T>
class Ptr {
  public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    // Takes a new reference to `p`.
    explicit Ptr(T* p) : p_(p) {
        if (p_ != nullptr) {
            p_->addRef();
        }
    }
    // Takes over a reference the caller already owns.
    static Ptr adopt(T* p) {
        Ptr result;
        result.p_ = p;
        return result;
    }
    Ptr(const Ptr& other) : Ptr(other.p_) {}
    Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& other) : Ptr(static_cast<T*>(other.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(Ptr<U>&& other) noexcept : p_(other.detach()) {}
    Ptr& operator=(Ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ptr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ptr& other) const { return p_ == other.p_; }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) {
            p->release();
        }
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }
    // For an out parameter: releases what is held and returns where to store the new one.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // Asks the object for another of its interfaces.
    template <class U>
    HResult query(Ptr<U>& out) const {
        if (p_ == nullptr) {
            out.reset();
            return hr::kInvalidPointer;
        }
        return p_->queryInterface(U::iid, out.putVoid());
    }
    template <class U>
    Ptr<U> as() const {
        Ptr<U> out;
        query(out);
        return out;
    }

  private:
    T* p_ = nullptr;
};

// True when `iid` names interface I or one of the interfaces it derives from.
template <class I>
constexpr bool derivesFrom(const Guid& iid) {
    if (iid == I::iid) {
        return true;
    }
    if constexpr (std::is_same_v<I, Unknown>) {
        return false;
    } else {
        return derivesFrom<typename I::Base>(iid);
    }
}

// The number of live objects and locks of this module (a program or a shared library),
// which tells a library whether it may be unloaded.
std::int32_t moduleUsage();
void lockModule();
void unlockModule();

// Implements Unknown for an object that offers `Interfaces` (and every interface they
// derive from): an atomic reference count starting at 1, deletion at 0, and a query that
// answers the first listed interface for Unknown. Each object counts towards moduleUsage().
template <class... Interfaces>
class Implements : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);

  public:
    HResult queryInterface(const Guid& wanted, void** object) override {
        if (object == nullptr) {
            return hr::kInvalidPointer;
        }
        *object = nullptr;
        if (wanted == Unknown::iid) {
            *object = static_cast<Unknown*>(firstInterface());
        } else {
            (find<Interfaces>(wanted, object) || ...);
        }
        if (*object == nullptr) {
            return hr::kNoInterface;
        }
        addRef();
        return hr::kOk;
    }
    std::uint32_t addRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override {
        std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    Implements() { lockModule(); }
    virtual ~Implements() { unlockModule(); }
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;

  private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    First* firstInterface() { return static_cast<First*>(this); }

    template <class I>
    bool find(const Guid& wanted, void** object) {
        if (derivesFrom<I>(wanted)) {
            *object = static_cast<I*>(this);
            return true;
        }
        return false;
    }

    std::atomic<std::uint32_t> refs_{1};
};

// Makes an object with one reference, held by the returned pointer.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
    return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Hands an interface of `object` to an out parameter typed void** (a query through an
// interface the object offers). Null `out` gives invalidPointer.
template <class T>
HResult hand(const Ptr<T>& object, const Guid& iid, void** out) {
    if (out == nullptr) {
        return hr::kInvalidPointer;
    }
    *out = nullptr;
    if (!object) {
        return hr::kNoInterface;
    }
    return object->queryInterface(iid, out);
}

// Hands a new reference of `object` to an out parameter of its own type.
template <class T, class U>
HResult hand(const Ptr<U>& object, T** out) {
    if (out == nullptr) {
        return hr::kInvalidPointer;
    }
    *out = object.get();
    if (*out != nullptr) {
        (*out)->addRef();
    }
    return hr::kOk;
}

}  // namespace platform::com
