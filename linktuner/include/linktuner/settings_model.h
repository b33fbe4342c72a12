// The settings model the tuning wizard carries while it is open: per tunable setting the
// value the registry held when the wizard opened (current) and whether it was there at all,
// the value the tuner recommends and the value the user has chosen; and the rules by which
// recommendations are computed and the user's entries accepted or replaced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "linktuner/tuner_app.h"

namespace linktuner {

// The twelve settings, in the order of a record.
enum class Field : std::size_t {
    PathMtuDiscovery,    // 1 on, 0 off
    BlackHoleDetection,  // 1 on, 0 off
    IcmpRedirects,       // 1 accepted, 0 ignored
    Mtu,                 // bytes
    Mss,                 // bytes
    Rwin,                // bytes
    Ttl,                 // shown in seconds
    KeepAliveTime,       // milliseconds
    KeepAliveInterval,   // milliseconds
    SynProtection,       // 0, 1 or 2
    Http10Connections,   // Internet Explorer connections per HTTP 1.0 server
    Http11Connections,   // Internet Explorer connections per HTTP 1.1 server
};
inline constexpr std::size_t kFieldCount = 12;

// The setting's name as the wizard pages show it ("MTU", "RWIN", ...).
std::string_view FieldName(Field field);

// One value per setting.
struct SettingsRecord {
    std::array<std::int32_t, kFieldCount> values{};

    std::int32_t& operator[](Field f) { return values[static_cast<std::size_t>(f)]; }
    std::int32_t operator[](Field f) const { return values[static_cast<std::size_t>(f)]; }
    bool operator==(const SettingsRecord&) const = default;
};

// Whether the backup found each current value in the registry.
struct Presence {
    std::array<bool, kFieldCount> flags{};

    bool& operator[](Field f) { return flags[static_cast<std::size_t>(f)]; }
    bool operator[](Field f) const { return flags[static_cast<std::size_t>(f)]; }
};

// How the user connects, as the first wizard page numbers it.
enum class ConnectionType : std::int32_t {
    DialUp = 0,
    Dsl = 1,
    Lan = 2,
    CableModem = 3,
};

// Bounds a value must lie in before its page can be left.
struct ValueRange {
    std::int32_t low;
    std::int32_t high;
};

// The largest receive window the tuner accepts.
inline constexpr std::int64_t kMaxRwin = 1073741823;
// The scaling factor of the receive window: RWIN = MSS x multiplier x 4.
inline constexpr std::int32_t kRwinScalingFactor = 4;

// An entry read as the platform's integer data exchange reads it: blanks around an optional
// sign and decimal digits, nothing else. Numbers beyond 64 bits saturate.
std::optional<std::int64_t> ParseWholeNumber(std::string_view entry);

class SettingsModel {
  public:
    explicit SettingsModel(WindowsFamily family) : family_(family) {}

    WindowsFamily Family() const { return family_; }

    // The recommendations made when the wizard opens, after the backup: SYN protection,
    // keep-alive (with the path-MTU discovery and black-hole detection recommendations),
    // TTL and the Internet Explorer connection counts.
    void SetOpeningRecommendations();
    // Each time the MTU page becomes active: MTU from the connection type, MSS = MTU - 40,
    // as recommended and chosen values (earlier edits are replaced).
    void ComputeRecommendedMtu();
    // Each time the RWIN page becomes active: the multiplier for the connection type and
    // RWIN = chosen MSS x multiplier x 4, as recommended and chosen values and as the page's
    // multiplier. A product above the largest valid RWIN is held at that maximum.
    void ComputeRecommendedRwin();

    // Leaving the page of the other MTU settings: path-MTU discovery is off when its
    // "Disable It?" box is checked, black-hole detection on when its "Enable It?" box is.
    void ChooseMtuOptions(bool disableDiscoveryChecked, bool enableBlackHoleDetectionChecked);
    // Leaving the ICMP redirect page: redirects are accepted when its box is checked.
    void ChooseIcmpRedirects(bool enableChecked);

    // The value an entry gives the setting under the value rules: the entry itself when the
    // rules accept it, else the recommendation. Empty only for SYN protection, which is
    // never replaced, when the entry is not a 32-bit whole number.
    std::optional<std::int32_t> ApplyValueRule(Field field, std::string_view entry) const;
    // The bounds the value must lie in before its page can be left (TTL, SYN protection).
    static std::optional<ValueRange> LeavingRange(Field field);

    // Chosen MSS x multiplier x 4, computed in 64 bits; empty when even that overflows.
    std::optional<std::int64_t> RwinProduct(std::int64_t multiplier) const;
    // A product lies from the chosen MSS to 1073741823.
    bool IsValidRwin(std::optional<std::int64_t> product) const;
    // While the multiplier is typed: the RWIN to show, or empty (a zero, empty or unreadable
    // entry) to leave the shown RWIN as it is.
    std::optional<std::int64_t> RwinWhileTyping(std::string_view entry) const;

    struct RwinCheck {
        bool valid;               // false: the user is told the valid range on focus loss
        std::int32_t multiplier;  // the page's multiplier after the check
        std::int32_t rwin;        // the page's RWIN after the check
    };
    // The multiplier box lost the focus or the page is left: a valid product is kept, an
    // invalid one restores the recommended multiplier and RWIN.
    RwinCheck CheckMultiplier(std::string_view entry) const;

    // The first chosen value that lies outside what the value rules and page checks allow
    // (switches 0 or 1, TTL 1 to 255, SYN protection 0 to 2, RWIN from the MSS to
    // 1073741823, the Internet Explorer counts at least 4 and 2, the rest at least 1); empty
    // when every value may be written.
    std::optional<Field> FirstOutOfRange() const;

    ConnectionType connectionType = ConnectionType::DialUp;
    SettingsRecord chosen;
    SettingsRecord recommended;
    SettingsRecord current;
    Presence present;
    std::int32_t recommendedMultiplier = 0;
    std::int32_t multiplier = 0;
    // Set by the backup when every present value was saved; Apply refuses to change the
    // system without a complete backup, which Reset would need.
    bool backupComplete = false;

  private:
    void Recommend(Field field, std::int32_t value);

    WindowsFamily family_;
};

}  // namespace linktuner
