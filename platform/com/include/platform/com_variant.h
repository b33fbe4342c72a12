// Variants: the tagged values automation calls pass, with the conversions between their
// types, and automation dates.
//
// An automation date is a double: whole days since 30 December 1899, midnight, with the time
// of day as the fraction (for days before that date the fraction still counts forward from
// midnight: -1.25 is 29 December 1899, 06:00).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/com_string.h"

namespace platform::com {

struct Dispatch;

// Variant types, numbered as the desktop system numbers them.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    I2 = 2,
    I4 = 3,
    R8 = 5,
    Date = 7,
    String = 8,
    Dispatch = 9,
    Error = 10,
    Bool = 11,
    Unknown = 13,
    UI1 = 17,
};

class Variant {
  public:
    Variant() noexcept : i4_(0) {}
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { clear(); }

    static Variant fromI2(std::int16_t value);
    static Variant fromI4(std::int32_t value);
    static Variant fromDouble(double value);
    static Variant fromDate(double value);
    static Variant fromBool(bool value);
    static Variant fromByte(std::uint8_t value);
    static Variant fromString(std::u16string_view text);
    static Variant fromUtf8(std::string_view text);
    // Takes over an automation string the caller owns.
    static Variant adoptString(BStr text);
    // Takes a new reference to the object (null is allowed: an object variable set to
    // nothing).
    static Variant fromDispatch(Dispatch* object);
    static Variant fromUnknown(Unknown* object);
    static Variant fromError(HResult code);
    // An optional argument the caller left out.
    static Variant missing() { return fromError(hr::kParamNotFound); }
    static Variant null();

    VarType type() const { return type_; }
    bool isMissing() const { return type_ == VarType::Error && error_ == hr::kParamNotFound; }

    // The value of the variant's own type; calling the accessor of another type is a
    // programming error.
    std::int16_t i2() const { return i2_; }
    std::int32_t i4() const { return i4_; }
    double real() const { return r8_; }
    double date() const { return r8_; }
    bool boolean() const { return bool_ != 0; }
    std::uint8_t byte() const { return ui1_; }
    const char16_t* string() const { return str_; }
    std::u16string_view stringView() const { return com::stringView(str_); }
    Dispatch* dispatch() const { return dispatch_; }
    Unknown* unknown() const { return unknown_; }
    HResult error() const { return error_; }

    // Gives up a held object or string without releasing it; the variant becomes empty.
    Dispatch* detachDispatch();
    BStr detachString();

    void clear();

  private:
    template <class T>
    static Variant scalar(VarType type, T Variant::*member, T value);
    template <class T>
    static Variant object(VarType type, T* Variant::*member, T* value);
    void copyValue(const Variant& other);

    VarType type_ = VarType::Empty;
    // The value's storage: private to the variant, so its fields are named as private members.
    // NOLINTBEGIN(readability-identifier-naming)
    union {
        std::int16_t i2_;
        std::int32_t i4_;
        double r8_;
        std::int16_t bool_;
        std::uint8_t ui1_;
        BStr str_;
        Dispatch* dispatch_;
        Unknown* unknown_;
        HResult error_;
    };
    // NOLINTEND(readability-identifier-naming)
    static constexpr std::size_t kValueSize = sizeof(double) > sizeof(void*) ? sizeof(double)
                                                                             : sizeof(void*);
};

// Converts `from` to type `to` into `out`, as the automation runtime converts arguments:
// numbers round half to even and fail with hr::overflow outside the target's range; texts
// are read as numbers, dates ("2004-01-31 14:35", "1/31/2004 2:35 PM") or True/False; an
// empty variant is 0 or the empty text; any other pair fails with hr::typeMismatch. `out`
// may be `from` itself.
HResult changeType(const Variant& from, VarType to, Variant& out);

// The automation date of a broken-down time; empty when a field is out of range (a month
// outside 1 to 12, a day outside the month, a year outside 100 to 9999, ...), as for a
// zeroed time. The day of the week and milliseconds are ignored.
std::optional<double> toAutomationDate(const clock::LocalTime& time);
// The broken-down time of an automation date, rounded to the second; false outside the
// dates the runtime supports (years 100 to 9999).
bool fromAutomationDate(double date, clock::LocalTime& time);
// The date of a year, month and day by the automation runtime's rule: years 0 to 29 mean
// 2000 to 2029 and 30 to 99 mean 1930 to 1999; a month outside 1 to 12 and a day outside
// the month move into the neighbouring months and years. Empty outside years 100 to 9999.
std::optional<double> dateSerial(int year, int month, int day);
// The time of day of an hour, minute and second, with no date part.
double timeSerial(int hour, int minute, int second);

// Calendar arithmetic on whole days counted as automation dates count them (day 0 is
// 30 December 1899), for any year of the proleptic Gregorian calendar.
std::int64_t dayNumber(int year, int month, int day);
void calendarDate(std::int64_t dayNumber, int& year, int& month, int& day);
// 0 = Sunday.
int dayOfWeek(std::int64_t dayNumber);
int daysInMonth(int year, int month);

}  // namespace platform::com
