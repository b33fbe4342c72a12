/*
 * Works out recommended connection settings and checks the user's entries against them. Two tables
 * indexed by Field carry the state: the recommended values, and the chosen ones, which mostly
 * start as a copy. The MTU recommendation follows from the connection type and sets the MSS; the
 * RWIN is a multiple of the chosen MSS, so it has to be computed after the MTU. The entry checks
 * are const and return the value to use, leaving it to the caller to store it. FirstOutOfRange
 * then tests the chosen table as a whole.
 */
#include "linktuner/settings_model.h"

#include <limits>

namespace linktuner {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool FitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= kInt32Max;
}

// Smallest accepted entry of a setting whose entries are replaced by the recommendation
// below it; empty for the settings without such a rule.
std::optional<std::int64_t> RuleMinimum(Field field) {
    switch (field) {
        case Field::Mtu:
        case Field::Mss:
        case Field::Ttl:
        case Field::KeepAliveTime:
        case Field::KeepAliveInterval:
            return 1;
        case Field::Http10Connections:
            return 4;
        case Field::Http11Connections:
            return 2;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string_view FieldName(Field field) {
    constexpr std::string_view kNames[kFieldCount] = {
        "Path MTU Discovery", "Black Hole Detection", "ICMP Redirects",    "MTU",
        "MSS",                "RWIN",                 "TTL",               "Keep Alive Time",
        "Keep Alive Interval", "SYN Attack Protection", "HTTP 1.0 Connections",
        "HTTP 1.1 Connections"};
    // The enumerator's number is the index, so the names must stay in the order of Field.
    return kNames[static_cast<std::size_t>(field)];
}

// Accepts blanks, one optional sign, digits and blanks again: " -12 " gives -12, while "", "+", "-
// 5" and "12a" give nothing.
std::optional<std::int64_t> ParseWholeNumber(std::string_view entry) {
    std::size_t i = 0;
    while (i < entry.size() && IsBlank(entry[i])) {
        ++i;
    }
    bool negative = false;
    if (i < entry.size() && (entry[i] == '+' || entry[i] == '-')) {
        negative = entry[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        const int digit = entry[i] - '0';
        // Too many digits stick at the largest 64-bit value instead of overflowing. The test comes
        // before the multiplication, and the later range checks then refuse the number. Negating
        // that maximum cannot overflow either.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    if (i == firstDigit) {
        return std::nullopt;
    }
    while (i < entry.size() && IsBlank(entry[i])) {
        ++i;
    }
    if (i != entry.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Overwrites the chosen value too, so a recommendation computed again discards what the user had
// entered for that field.
void SettingsModel::Recommend(Field field, std::int32_t value) {
    recommended[field] = value;
    chosen[field] = value;
}

void SettingsModel::SetOpeningRecommendations() {
    const bool nt = family_ == WindowsFamily::WindowsNt;
    Recommend(Field::SynProtection, 2);
    Recommend(Field::KeepAliveTime, 7200000);
    Recommend(Field::KeepAliveInterval, 1000);
    // These two set only the recommendation; their chosen values come from the check boxes through
    // ChooseMtuOptions.
    recommended[Field::PathMtuDiscovery] = 1;
    recommended[Field::BlackHoleDetection] = 0;
    Recommend(Field::Ttl, nt ? 64 : 32);
    Recommend(Field::Http10Connections, nt ? 20 : 4);
    Recommend(Field::Http11Connections, nt ? 20 : 8);
}

void SettingsModel::ComputeRecommendedMtu() {
    std::int32_t mtu = 1500;
    switch (connectionType) {
        case ConnectionType::DialUp:
            mtu = 576;
            break;
        case ConnectionType::Dsl:
            mtu = 1492;
            break;
        case ConnectionType::Lan:
        case ConnectionType::CableModem:
            mtu = 1500;
            break;
    }
    Recommend(Field::Mtu, mtu);
    // The MSS is the MTU less 40 bytes for the IP and TCP headers: 1500 gives 1460, 1492 gives
    // 1452 and 576 gives 536.
    Recommend(Field::Mss, mtu - 40);
}

void SettingsModel::ComputeRecommendedRwin() {
    recommendedMultiplier = connectionType == ConnectionType::DialUp ? 3 : 44;
    multiplier = recommendedMultiplier;
    // Uses the chosen MSS, which equals the recommended one right after ComputeRecommendedMtu. A
    // product that overflows or exceeds kMaxRwin becomes kMaxRwin, so the cast below works on a
    // capped number.
    const std::int64_t product = RwinProduct(recommendedMultiplier).value_or(kMaxRwin);
    Recommend(Field::Rwin, static_cast<std::int32_t>(product > kMaxRwin ? kMaxRwin : product));
}

void SettingsModel::ChooseMtuOptions(bool disableDiscoveryChecked,
                                     bool enableBlackHoleDetectionChecked) {
    // The first box is worded the other way round from the setting: ticked means discovery is off,
    // stored as 0.
    chosen[Field::PathMtuDiscovery] = disableDiscoveryChecked ? 0 : 1;
    chosen[Field::BlackHoleDetection] = enableBlackHoleDetectionChecked ? 1 : 0;
}

void SettingsModel::ChooseIcmpRedirects(bool enableChecked) {
    chosen[Field::IcmpRedirects] = enableChecked ? 1 : 0;
}

std::optional<std::int32_t> SettingsModel::ApplyValueRule(Field field,
                                                          std::string_view entry) const {
    const std::optional<std::int64_t> value = ParseWholeNumber(entry);
    // SYN protection has no fallback to the recommendation: an entry that is not a 32-bit number
    // gives nothing, and the caller has to deal with it.
    if (field == Field::SynProtection) {
        if (!value || !FitsInt32(*value)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*value);
    }
    const std::optional<std::int64_t> minimum = RuleMinimum(field);
    // Without a minimum, a number that fits 32 bits is taken as it is, even a negative one.
    if (!minimum) {
        if (!value || !FitsInt32(*value)) {
            return recommended[field];
        }
        return static_cast<std::int32_t>(*value);
    }
    // An entry below the minimum is replaced, not raised to it: "3" for HTTP 1.0 connections gives
    // the recommendation, such as 20 on the NT family, while "5" stays 5. A TTL of 300 passes
    // here; its upper limit is held by LeavingRange and FirstOutOfRange.
    if (!value || *value < *minimum || *value > kInt32Max) {
        return recommended[field];
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<ValueRange> SettingsModel::LeavingRange(Field field) {
    switch (field) {
        case Field::Ttl:
            return ValueRange{0, 255};
        case Field::SynProtection:
            return ValueRange{0, 2};
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> SettingsModel::RwinProduct(std::int64_t factor) const {
    std::int64_t product = 0;
    // Each multiplication is checked on its own, since the first may overflow before the scaling
    // factor is applied. Overflow gives nothing, which IsValidRwin counts as invalid.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(chosen[Field::Mss]), factor, &product) ||
        __builtin_mul_overflow(product, std::int64_t{kRwinScalingFactor}, &product)) {
        return std::nullopt;
    }
    return product;
}

bool SettingsModel::IsValidRwin(std::optional<std::int64_t> product) const {
    return product && *product >= chosen[Field::Mss] && *product <= kMaxRwin;
}

std::optional<std::int64_t> SettingsModel::RwinWhileTyping(std::string_view entry) const {
    const std::optional<std::int64_t> factor = ParseWholeNumber(entry);
    // Zero is treated like an unreadable entry. Other products are returned even when they are out
    // of range; CheckMultiplier does the judging.
    if (!factor || *factor == 0) {
        return std::nullopt;
    }
    return RwinProduct(*factor);
}

SettingsModel::RwinCheck SettingsModel::CheckMultiplier(std::string_view entry) const {
    const std::optional<std::int64_t> factor = ParseWholeNumber(entry);
    if (factor && FitsInt32(*factor)) {
        const std::optional<std::int64_t> product = RwinProduct(*factor);
        if (IsValidRwin(product)) {
            // Both casts are covered by the checks above: the factor by FitsInt32, the product by
            // the limits in IsValidRwin.
            return {true, static_cast<std::int32_t>(*factor), static_cast<std::int32_t>(*product)};
        }
    }
    // A refused entry comes back as the recommended multiplier and its RWIN, marked false, so the
    // caller has a pair to put in its place.
    return {false, recommendedMultiplier, recommended[Field::Rwin]};
}

std::optional<Field> SettingsModel::FirstOutOfRange() const {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const Field field = static_cast<Field>(i);
        const std::int64_t value = chosen[field];
        // These limits hold unless a case below narrows them; the TTL, for one, keeps the lower
        // limit of 1.
        std::int64_t low = 1;
        std::int64_t high = kInt32Max;
        switch (field) {
            case Field::PathMtuDiscovery:
            case Field::BlackHoleDetection:
            case Field::IcmpRedirects:
                low = 0;
                high = 1;
                break;
            case Field::Ttl:
                high = 255;
                break;
            case Field::SynProtection:
                low = 0;
                high = 2;
                break;
            case Field::Rwin:
                // The lower limit moves with the chosen MSS, so raising the MSS alone can put an
                // unchanged RWIN out of range.
                low = chosen[Field::Mss];
                high = kMaxRwin;
                break;
            default:
                low = RuleMinimum(field).value_or(1);
                break;
        }
        if (value < low || value > high) {
            return field;
        }
    }
    return std::nullopt;
}

}  // namespace linktuner
