/*
 * Holds a value of one of several types and converts it between them, with the date arithmetic
 * this needs. The type tag decides which union member is live and whether it owns a string or an
 * object reference, so the tag and member are always set together. changeType() is the centre:
 * numeric targets go through numberOf(), whole numbers also through toInteger(), and dates through
 * the parser and the range check. A date is a count of days from 30 December 1899 with the time as
 * a fraction; the public date functions at the end work on the same scale.
 */
#include "platform/com_variant.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/calendar.h"
#include "platform/com_dispatch.h"
#include "platform/text.h"

namespace platform::com {

namespace {

// Day 0 of automation dates: 30 December 1899.
const std::int64_t kEpoch = clock::dayNumber(1899, 12, 30);
constexpr double kMinDate = -657434.0;  // 1 January 100
constexpr double kMaxDate = 2958466.0;  // 1 January 10000, excluded

// The time always adds to the magnitude, also before day 0: day -1 at 06:00 is -1.25, not -0.75.
// fromAutomationDate() reads it back the same way.
double composeDate(std::int64_t days, double timeOfDay) {
    return days < 0 ? static_cast<double>(days) - timeOfDay : static_cast<double>(days) + timeOfDay;
}

bool validDate(double d) {
    // One day below the minimum is let in because the first day's times lie there: 18:00 on 1
    // January 100 is -657434.75.
    return std::isfinite(d) && d > kMinDate - 1.0 && d < kMaxDate;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. nearbyint() follows the thread's
// rounding mode, so that is set for the call and then restored.
double roundEven(double v) {
    int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(v);
    std::fesetround(previous);
    return r;
}

std::string trim(std::string_view text) {
    return std::string(platform::text::trim(text, platform::text::kWhitespace));
}

using platform::text::equalNoCase;

std::optional<double> parseNumber(std::string_view text) {
    std::string t = trim(text);
    if (t.empty()) {
        return std::nullopt;
    }
    // The filter keeps out forms strtod() would accept, such as hex numbers, "inf" and "nan".
    for (char c : t) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
              c == 'e' || c == 'E')) {
            return std::nullopt;
        }
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The whole text must be used up, so "1-2" fails although its characters pass the filter.
    // "1e400" overflows to infinity and fails too.
    if (end != t.c_str() + t.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Reads a run of digits; false when there is none.
bool readInt(const std::string& t, std::size_t& pos, int& value) {
    std::size_t start = pos;
    value = 0;
    // Six digits at most, so the value can't overflow an int. A seventh digit stays unread and the
    // caller meets it where it expects a separator.
    while (pos < t.size() && std::isdigit(static_cast<unsigned char>(t[pos])) && pos - start < 6) {
        value = value * 10 + (t[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// "H:MM[:SS][ AM|PM]" from `pos` to the end.
bool parseTime(const std::string& t, std::size_t pos, int& h, int& m, int& s) {
    s = 0;
    if (!readInt(t, pos, h) || pos >= t.size() || t[pos] != ':') {
        return false;
    }
    ++pos;
    if (!readInt(t, pos, m)) {
        return false;
    }
    if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!readInt(t, pos, s)) {
            return false;
        }
    }
    while (pos < t.size() && t[pos] == ' ') {
        ++pos;
    }
    if (pos < t.size()) {
        std::string_view rest(t.data() + pos, t.size() - pos);
        bool pm = equalNoCase(rest, "PM");
        if (!pm && !equalNoCase(rest, "AM")) {
            return false;
        }
        if (h < 1 || h > 12) {
            return false;
        }
        // Twelve is hour zero of its half: 12:30 AM gives 0:30, 12:30 PM stays 12:30 and 1:05 PM
        // gives 13:05.
        h = h % 12 + (pm ? 12 : 0);
    }
    // The parts are never negative, as readInt() accepts no sign, so the upper limits are enough.
    return h < 24 && m < 60 && s < 60;
}

// "YYYY-MM-DD[ time]", "M/D/YYYY[ time]" or a time alone.
std::optional<double> parseDate(std::string_view text) {
    std::string t = trim(text);
    int a = 0;
    int b = 0;
    int c = 0;
    std::size_t pos = 0;
    if (!readInt(t, pos, a)) {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasDate = false;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == '/')) {
        char sep = t[pos++];
        // Both separators must be the same, so "2024-01/15" is refused.
        if (!readInt(t, pos, b) || pos >= t.size() || t[pos] != sep) {
            return std::nullopt;
        }
        ++pos;
        if (!readInt(t, pos, c)) {
            return std::nullopt;
        }
        // The separator decides the order: "2024-03-04" and "3/4/2024" are both 4 March.
        if (sep == '-') {
            year = a, month = b, day = c;
        } else {
            month = a, day = b, year = c;
        }
        hasDate = true;
    } else {
        // The first number wasn't part of a date, so the text is read again from the start as a
        // time.
        pos = 0;
    }
    clock::LocalTime lt;
    // A time alone is placed on day 0, so only the fraction remains: "10:30" gives 0.4375.
    lt.year = hasDate ? year : 1899;
    lt.month = hasDate ? month : 12;
    lt.day = hasDate ? day : 30;
    while (pos < t.size() && t[pos] == ' ') {
        ++pos;
    }
    if (pos < t.size() && !parseTime(t, pos, lt.hour, lt.minute, lt.second)) {
        return std::nullopt;
    }
    if (!hasDate && pos >= t.size()) {
        return std::nullopt;
    }
    // The calendar check happens here: "2023-02-30" is refused, and so are years below 100, which
    // aren't widened as in dateSerial().
    return toAutomationDate(lt);
}

std::string formatNumber(double v) {
    char text[40];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3.
    std::snprintf(text, sizeof text, "%.15G", v);
    return text;
}

// Midnight is left out beside a date, and day 0 is left out beside a time. For 0.0 the time is
// written, so the text is never empty. A value outside the calendar is written as a number.
std::string formatDate(double d) {
    clock::LocalTime t;
    if (!fromAutomationDate(d, t)) {
        return formatNumber(d);
    }
    std::string out;
    bool hasDate = !(t.year == 1899 && t.month == 12 && t.day == 30);
    bool hasTime = t.hour != 0 || t.minute != 0 || t.second != 0;
    if (hasDate) {
        out = platform::text::shortDate(t.year, t.month, t.day);
    }
    if (hasTime || !hasDate) {
        out += (hasDate ? " " : "") + platform::text::timeOfDay(t.hour, t.minute, t.second);
    }
    return out;
}

// The number a variant holds, for the numeric conversions.
HResult numberOf(const Variant& v, double& out) {
    switch (v.type()) {
        case VarType::Empty:
            out = 0;
            return hr::kOk;
        case VarType::I2:
            out = v.i2();
            return hr::kOk;
        case VarType::I4:
            out = v.i4();
            return hr::kOk;
        case VarType::UI1:
            out = v.byte();
            return hr::kOk;
        case VarType::Bool:
            // True counts as -1, as in the stored form, so converting it to an integer gives -1
            // and not 1.
            out = v.boolean() ? -1 : 0;
            return hr::kOk;
        case VarType::R8:
        case VarType::Date:
            out = v.real();
            return hr::kOk;
        case VarType::String: {
            std::string text = toUtf8(v.stringView());
            // Numbers are tried before the words True and False, which match in any case and with
            // blanks around them.
            if (auto n = parseNumber(text)) {
                out = *n;
                return hr::kOk;
            }
            if (equalNoCase(trim(text), "True")) {
                out = -1;
                return hr::kOk;
            }
            if (equalNoCase(trim(text), "False")) {
                out = 0;
                return hr::kOk;
            }
            return hr::kTypeMismatch;
        }
        // Null, errors and objects have no numeric value.
        default:
            return hr::kTypeMismatch;
    }
}

// Shared by the whole-number targets. The result is integral and within [low, high], so the
// caller's cast is exact.
HResult toInteger(const Variant& from, double low, double high, double& out) {
    double n = 0;
    if (HResult r = numberOf(from, n); failed(r)) {
        return r;
    }
    // Needed because a NaN would pass both comparisons below.
    if (!std::isfinite(n)) {
        return hr::kOverflow;
    }
    // Rounding comes before the range check: for a 16-bit target 32767.4 fits as 32767, while
    // 32767.5 becomes 32768 and overflows.
    n = roundEven(n);
    if (n < low || n > high) {
        return hr::kOverflow;
    }
    out = n;
    return hr::kOk;
}

}  // namespace

Variant::Variant(const Variant& other) : i4_(0) {
    *this = other;
}

Variant::Variant(Variant&& other) noexcept : i4_(0) {
    *this = std::move(other);
}

Variant& Variant::operator=(const Variant& other) {
    if (this == &other) {
        return *this;
    }
    // The old contents are released first; the test above keeps self-assignment from freeing what
    // it is about to copy.
    clear();
    switch (other.type_) {
        case VarType::String:
            // A string is duplicated, since each variant frees its own; objects are shared by
            // adding a reference.
            str_ = allocString(other.stringView());
            break;
        case VarType::Dispatch:
            dispatch_ = other.dispatch_;
            if (dispatch_ != nullptr) {
                dispatch_->addRef();
            }
            break;
        case VarType::Unknown:
            unknown_ = other.unknown_;
            if (unknown_ != nullptr) {
                unknown_->addRef();
            }
            break;
        default:
            copyValue(other);
            break;
    }
    // Set last: clear() left the tag Empty, and only now does the union hold a matching value.
    type_ = other.type_;
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    clear();
    type_ = other.type_;
    copyValue(other);  // takes over a string or object with its reference
    // The source is emptied without clear(), because its string or reference now belongs to this
    // variant.
    other.type_ = VarType::Empty;
    other.i4_ = 0;
    return *this;
}

// Copies bits only, without a new string or reference. The caller must either copy a plain value
// or empty the source afterwards.
void Variant::copyValue(const Variant& other) {
    // The union's bytes, whichever member holds them.
    std::memcpy(static_cast<void*>(&r8_), static_cast<const void*>(&other.r8_), kValueSize);
}

void Variant::clear() {
    switch (type_) {
        case VarType::String:
            freeString(str_);
            break;
        case VarType::Dispatch:
            if (dispatch_ != nullptr) {
                dispatch_->release();
            }
            break;
        case VarType::Unknown:
            if (unknown_ != nullptr) {
                unknown_->release();
            }
            break;
        default:
            break;
    }
    type_ = VarType::Empty;
    r8_ = 0;
}

// The tag and the member pointer must agree, since clear() trusts the tag when it decides what to
// release.
template <class T>
Variant Variant::scalar(VarType type, T Variant::*member, T value) {
    Variant v;
    v.type_ = type;
    v.*member = value;
    return v;
}

Variant Variant::fromI2(std::int16_t value) {
    return scalar(VarType::I2, &Variant::i2_, value);
}
Variant Variant::fromI4(std::int32_t value) {
    return scalar(VarType::I4, &Variant::i4_, value);
}
Variant Variant::fromDouble(double value) {
    return scalar(VarType::R8, &Variant::r8_, value);
}
Variant Variant::fromDate(double value) {
    return scalar(VarType::Date, &Variant::r8_, value);
}
Variant Variant::fromByte(std::uint8_t value) {
    return scalar(VarType::UI1, &Variant::ui1_, value);
}
Variant Variant::fromBool(bool value) {
    // Stored as a 16-bit value with all bits set for true.
    return scalar(VarType::Bool, &Variant::bool_, static_cast<std::int16_t>(value ? -1 : 0));
}
Variant Variant::fromError(HResult code) {
    return scalar(VarType::Error, &Variant::error_, code);
}

Variant Variant::fromString(std::u16string_view text) {
    return adoptString(allocString(text));
}

Variant Variant::fromUtf8(std::string_view text) {
    return fromString(toUtf16(text));
}

// Takes ownership, so the text must come from allocString() and the caller must not free it.
Variant Variant::adoptString(BStr text) {
    return scalar(VarType::String, &Variant::str_, text);
}

// Adds a reference of its own; the caller keeps and later releases the one it has. A null object
// is allowed.
template <class T>
Variant Variant::object(VarType type, T* Variant::*member, T* value) {
    Variant v = scalar(type, member, value);
    if (value != nullptr) {
        value->addRef();
    }
    return v;
}

Variant Variant::fromDispatch(Dispatch* value) {
    return object(VarType::Dispatch, &Variant::dispatch_, value);
}
Variant Variant::fromUnknown(Unknown* value) {
    return object(VarType::Unknown, &Variant::unknown_, value);
}

Variant Variant::null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

// Hands the reference to the caller, who must release it; nothing is released here. Any other type
// gives null and stays unchanged.
Dispatch* Variant::detachDispatch() {
    if (type_ != VarType::Dispatch) {
        return nullptr;
    }
    Dispatch* d = dispatch_;
    type_ = VarType::Empty;
    r8_ = 0;
    return d;
}

// The string passes to the caller, to be freed with freeString() or adopted.
BStr Variant::detachString() {
    if (type_ != VarType::String) {
        return nullptr;
    }
    BStr s = str_;
    type_ = VarType::Empty;
    r8_ = 0;
    return s;
}

// Builds the result aside and assigns it only at the end, so `out` is unchanged on failure and may
// be the same variant as `from`.
HResult changeType(const Variant& from, VarType to, Variant& out) {
    if (from.type() == to) {
        out = from;
        return hr::kOk;
    }
    Variant result;
    double n = 0;
    switch (to) {
        // Any value can be turned into Empty; the content is dropped.
        case VarType::Empty:
            break;
        case VarType::I2:
            if (HResult r = toInteger(from, -32768.0, 32767.0, n); failed(r)) {
                return r;
            }
            result = Variant::fromI2(static_cast<std::int16_t>(n));
            break;
        case VarType::I4:
            if (HResult r = toInteger(from, -2147483648.0, 2147483647.0, n); failed(r)) {
                return r;
            }
            result = Variant::fromI4(static_cast<std::int32_t>(n));
            break;
        case VarType::UI1:
            if (HResult r = toInteger(from, 0.0, 255.0, n); failed(r)) {
                return r;
            }
            result = Variant::fromByte(static_cast<std::uint8_t>(n));
            break;
        case VarType::R8:
            if (HResult r = numberOf(from, n); failed(r)) {
                return r;
            }
            result = Variant::fromDouble(n);
            break;
        case VarType::Bool:
            if (HResult r = numberOf(from, n); failed(r)) {
                return r;
            }
            result = Variant::fromBool(n != 0);
            break;
        case VarType::Date:
            if (from.type() == VarType::String) {
                // Dates are tried first and plain numbers second: "45000" is no date or time, so
                // it is read as day 45000, 15 March 2023.
                auto d = parseDate(toUtf8(from.stringView()));
                if (!d) {
                    auto number = parseNumber(toUtf8(from.stringView()));
                    if (!number) {
                        return hr::kTypeMismatch;
                    }
                    d = *number;
                }
                n = *d;
            } else if (HResult r = numberOf(from, n); failed(r)) {
                return r;
            }
            // Applies to numbers as well as parsed text, so a large integer isn't accepted as a
            // date.
            if (!validDate(n)) {
                return hr::kOverflow;
            }
            result = Variant::fromDate(n);
            break;
        case VarType::String:
            switch (from.type()) {
                case VarType::Empty:
                    result = Variant::fromString(u"");
                    break;
                case VarType::I2:
                    result = Variant::fromUtf8(std::to_string(from.i2()));
                    break;
                case VarType::I4:
                    result = Variant::fromUtf8(std::to_string(from.i4()));
                    break;
                case VarType::UI1:
                    result = Variant::fromUtf8(std::to_string(from.byte()));
                    break;
                case VarType::R8:
                    result = Variant::fromUtf8(formatNumber(from.real()));
                    break;
                case VarType::Date:
                    result = Variant::fromUtf8(formatDate(from.date()));
                    break;
                case VarType::Bool:
                    result = Variant::fromString(from.boolean() ? u"True" : u"False");
                    break;
                default:
                    return hr::kTypeMismatch;
            }
            break;
        case VarType::Dispatch:
            if (from.type() == VarType::Empty) {
                // Empty becomes a null object and succeeds, so a caller of toDispatch() has to
                // expect a null pointer.
                result = Variant::fromDispatch(nullptr);
            } else if (from.type() == VarType::Unknown) {
                Ptr<Dispatch> d;
                if (from.unknown() == nullptr ||
                    failed(from.unknown()->queryInterface(Dispatch::iid, d.putVoid()))) {
                    return hr::kTypeMismatch;
                }
                // `d` releases the reference from the query at the end of the scope; the variant
                // has added its own.
                result = Variant::fromDispatch(d.get());
            } else {
                return hr::kTypeMismatch;
            }
            break;
        case VarType::Unknown:
            if (from.type() == VarType::Dispatch) {
                result = Variant::fromUnknown(from.dispatch());
            } else if (from.type() == VarType::Empty) {
                result = Variant::fromUnknown(nullptr);
            } else {
                return hr::kTypeMismatch;
            }
            break;
        // Targets without a case here work only from the same type, which was handled at the top.
        default:
            return hr::kTypeMismatch;
    }
    out = std::move(result);
    return hr::kOk;
}

std::optional<double> toAutomationDate(const clock::LocalTime& t) {
    // The month is tested before daysInMonth() is called with it. Parts out of range are refused,
    // not carried over as in dateSerial().
    if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59) {
        return std::nullopt;
    }
    std::int64_t days = clock::dayNumber(t.year, t.month, t.day) - kEpoch;
    double timeOfDay = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    // For example, noon on 15 January 2024 is 45306.5.
    return composeDate(days, timeOfDay);
}

bool fromAutomationDate(double date, clock::LocalTime& t) {
    if (!validDate(date)) {
        return false;
    }
    // trunc() goes towards zero and fabs() drops the sign, which matches composeDate(): -1.25 is
    // day -1 at 06:00.
    double whole = std::trunc(date);
    auto days = static_cast<std::int64_t>(whole);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * 86400.0));
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which is midnight of the next
    // day.
    if (seconds >= 86400) {
        seconds = 0;
        ++days;
    }
    std::int64_t civil = days + kEpoch;
    const clock::Date civilDate = clock::dateOfDay(civil);
    // That carry can pass the end of the year 9999, so the year is tested again before `t` is
    // written.
    if (civilDate.year < 100 || civilDate.year > 9999) {
        return false;
    }
    t = clock::LocalTime{};
    t.year = civilDate.year;
    t.month = civilDate.month;
    t.day = civilDate.day;
    t.dayOfWeek = dayOfWeek(days);
    t.hour = static_cast<int>(seconds / 3600);
    // For 3725 seconds this gives 62 % 60 = 2, so the time is 1:02:05.
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return true;
}

// Years 0 to 29 mean 2000 to 2029, and 30 to 99 mean 1930 to 1999. Months and days outside their
// range carry over instead of failing.
std::optional<double> dateSerial(int year, int month, int day) {
    if (year >= 0 && year <= 29) {
        year += 2000;
    } else if (year >= 30 && year <= 99) {
        year += 1900;
    }
    std::int64_t months = static_cast<std::int64_t>(year) * 12 + (month - 1);
    // Rounds down for negative counts too, so the month stays within 1 to 12. Month 14 of 2024 is
    // 24301 months, which gives 2025 and month 2.
    std::int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    int m = static_cast<int>(months - y * 12) + 1;
    if (y < 100 || y > 9999) {
        return std::nullopt;
    }
    // Counts from the first of the month, so day 0 is the last day of the month before: (2024, 3,
    // 0) is 29 February.
    std::int64_t days = clock::dayNumber(static_cast<int>(y), m, 1) - kEpoch + (static_cast<std::int64_t>(day) - 1);
    double d = static_cast<double>(days);
    // The day offset can leave the range although the year passed its test.
    if (!validDate(d)) {
        return std::nullopt;
    }
    return d;
}

double timeSerial(int hour, int minute, int second) {
    // No limits are applied: 25 hours give about 1.0417, a day and an hour. Working in double
    // avoids integer overflow in the products.
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// Inverse of calendarDate(): 1 January 1900 is day 2, and earlier dates than the epoch are
// negative.
std::int64_t dayNumber(int year, int month, int day) {
    return clock::dayNumber(year, month, day) - kEpoch;
}

void calendarDate(std::int64_t number, int& year, int& month, int& day) {
    const clock::Date date = clock::dateOfDay(number + kEpoch);
    year = date.year;
    month = date.month;
    day = date.day;
}

int dayOfWeek(std::int64_t number) {
    // The calendar counts from its own origin, so the epoch is added back first.
    return clock::dayOfWeek(number + kEpoch);
}

int daysInMonth(int year, int month) {
    return clock::daysInMonth(year, month);
}

}  // namespace platform::com
