/*
 * Checks the numbers the wizard recommends, how typed entries replace them, and the sentences its
 * pages show. Most tests start from a model filled by Recommended, which runs the model's steps in
 * page order, and then compare tables of cases. MTU leads to MSS and MSS to the receive window, so
 * a change early in that chain shows in the later fields. The model tests need no registry; only
 * the sentence test sets up a machine.
 */
#include "linktuner/settings_model.h"

#include <gtest/gtest.h>

#include <limits>

#include "linktuner/text_forms.h"
#include "platform/testing/temp_machine.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

using platform::testing::TempMachine;

// The model as the wizard leaves it after its pages 1, 2 and 4 became active.
SettingsModel Recommended(WindowsFamily family, ConnectionType type) {
    // The order matters: the MTU step reads the connection type and also sets the MSS, and the
    // window step multiplies that MSS. Computing the window first would use an MSS that does not
    // belong to the type.
    SettingsModel model(family);
    model.SetOpeningRecommendations();
    model.connectionType = type;
    model.ComputeRecommendedMtu();
    model.ComputeRecommendedRwin();
    return model;
}

// The MSS is the MTU less 40 bytes of headers, and the window is MSS * 4 * multiplier. Dial-up
// gives 576 - 40 = 536 and 536 * 4 * 3 = 6432; LAN gives 1460 * 4 * 44 = 256960. The families
// differ only in TTL and the two HTTP limits.
TEST(SettingsModel, RecommendsPerFamilyAndConnection) {
    struct Case {
        WindowsFamily family;
        ConnectionType type;
        std::int32_t mtu, mss, multiplier, rwin, ttl, http10, http11;
    };
    const Case cases[] = {
        {WindowsFamily::WindowsNt, ConnectionType::DialUp, 576, 536, 3, 6432, 64, 20, 20},
        {WindowsFamily::WindowsNt, ConnectionType::Dsl, 1492, 1452, 44, 255552, 64, 20, 20},
        {WindowsFamily::WindowsNt, ConnectionType::Lan, 1500, 1460, 44, 256960, 64, 20, 20},
        {WindowsFamily::WindowsNt, ConnectionType::CableModem, 1500, 1460, 44, 256960, 64, 20, 20},
        {WindowsFamily::Windows9x, ConnectionType::DialUp, 576, 536, 3, 6432, 32, 4, 8},
        {WindowsFamily::Windows9x, ConnectionType::Dsl, 1492, 1452, 44, 255552, 32, 4, 8},
        {WindowsFamily::Windows9x, ConnectionType::Lan, 1500, 1460, 44, 256960, 32, 4, 8},
        {WindowsFamily::Windows9x, ConnectionType::CableModem, 1500, 1460, 44, 256960, 32, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) + 10 * static_cast<int>(c.family));
        const SettingsModel m = Recommended(c.family, c.type);
        EXPECT_EQ(m.recommended[Field::Mtu], c.mtu);
        EXPECT_EQ(m.recommended[Field::Mss], c.mss);
        EXPECT_EQ(m.recommendedMultiplier, c.multiplier);
        EXPECT_EQ(m.multiplier, c.multiplier);
        EXPECT_EQ(m.recommended[Field::Rwin], c.rwin);
        EXPECT_EQ(m.recommended[Field::Ttl], c.ttl);
        EXPECT_EQ(m.recommended[Field::Http10Connections], c.http10);
        EXPECT_EQ(m.recommended[Field::Http11Connections], c.http11);
        EXPECT_EQ(m.recommended[Field::KeepAliveTime], 7200000);
        EXPECT_EQ(m.recommended[Field::KeepAliveInterval], 1000);
        EXPECT_EQ(m.recommended[Field::SynProtection], 2);
        EXPECT_EQ(m.recommended[Field::PathMtuDiscovery], 1);
        EXPECT_EQ(m.recommended[Field::BlackHoleDetection], 0);
        // Every recommendation is also the chosen value, except the two shown as fixed texts.
        for (Field f : {Field::Mtu, Field::Mss, Field::Rwin, Field::Ttl, Field::KeepAliveTime,
                        Field::KeepAliveInterval, Field::SynProtection, Field::Http10Connections,
                        Field::Http11Connections}) {
            EXPECT_EQ(m.chosen[f], m.recommended[f]) << static_cast<int>(f);
        }
    }
}

// Computing a page again discards what was typed there before: 1400 and 9999 give way to the
// dial-up values, and the multiplier drops from 44 to 3.
TEST(SettingsModel, RevisitingPagesRecomputesFromTheNewType) {
    SettingsModel m = Recommended(WindowsFamily::WindowsNt, ConnectionType::Dsl);
    m.chosen[Field::Mtu] = 1400;  // an edit on an earlier visit
    m.chosen[Field::Rwin] = 9999;
    m.connectionType = ConnectionType::DialUp;
    m.ComputeRecommendedMtu();
    m.ComputeRecommendedRwin();
    EXPECT_EQ(m.chosen[Field::Mtu], 576);
    EXPECT_EQ(m.chosen[Field::Mss], 536);
    EXPECT_EQ(m.multiplier, 3);
    EXPECT_EQ(m.chosen[Field::Rwin], 6432);

    // RWIN follows the chosen MSS, held at the largest valid window instead of overflowing.
    m.chosen[Field::Mss] = std::numeric_limits<std::int32_t>::max();
    // With the multiplier still 3, the product is 2147483647 * 4 * 3 = 25769803764, far beyond 32
    // bits.
    m.ComputeRecommendedRwin();
    EXPECT_EQ(m.chosen[Field::Rwin], kMaxRwin);
}

// The discovery box is worded as "disable" while the field stores "enabled", so a ticked box gives
// 0; the other two store the tick as it is. The second case flips every choice on the same model,
// which shows that earlier choices do not stick.
TEST(SettingsModel, TakesTheCheckBoxChoices) {
    SettingsModel m(WindowsFamily::WindowsNt);
    struct Case {
        bool disableDiscovery, enableBlackHole, enableIcmp;
        std::int32_t discovery, blackHole, icmp;
    };
    for (const Case& c : {Case{false, false, false, 1, 0, 0}, Case{true, true, true, 0, 1, 1}}) {
        m.ChooseMtuOptions(c.disableDiscovery, c.enableBlackHole);
        m.ChooseIcmpRedirects(c.enableIcmp);
        EXPECT_EQ(m.chosen[Field::PathMtuDiscovery], c.discovery);
        EXPECT_EQ(m.chosen[Field::BlackHoleDetection], c.blackHole);
        EXPECT_EQ(m.chosen[Field::IcmpRedirects], c.icmp);
    }
}

// An entry that is unreadable, too small or beyond 32 bits falls back to the recommended value, so
// 2147483648 as an MTU gives 1500. The HTTP limits have their own minimum, 4 for HTTP 1.0 and 2
// for HTTP 1.1. SynProtection has no fallback: text that is no 32-bit number gives nullopt, and
// the caller has to handle that.
TEST(SettingsModel, ReplacesEntriesByTheValueRules) {
    const SettingsModel m = Recommended(WindowsFamily::WindowsNt, ConnectionType::Lan);
    struct Case {
        Field field;
        const char* entry;
        std::optional<std::int32_t> result;
    };
    const Case cases[] = {
        {Field::Mtu, "1400", 1400},
        {Field::Mtu, "0", 1500},
        {Field::Mtu, "-5", 1500},
        {Field::Mtu, "abc", 1500},
        {Field::Mtu, "", 1500},
        {Field::Mtu, "2147483647", 2147483647},
        {Field::Mtu, "2147483648", 1500},
        {Field::Mss, " 1000 ", 1000},
        {Field::KeepAliveTime, "12x", 7200000},
        {Field::KeepAliveInterval, "1", 1},
        {Field::Ttl, "0", 64},
        {Field::Ttl, "300", 300},  // kept here; the page refuses to be left with it
        {Field::Http10Connections, "3", 20},
        {Field::Http10Connections, "4", 4},
        {Field::Http11Connections, "1", 20},
        {Field::Http11Connections, "2", 2},
        {Field::SynProtection, "7", 7},
        {Field::SynProtection, "x", std::nullopt},
        {Field::SynProtection, "99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.ApplyValueRule(c.field, c.entry), c.result)
            << static_cast<int>(c.field) << " '" << c.entry << "'";
    }
    // The value rule lets 300 through for TTL and 7 for SynProtection; these upper limits are what
    // stops them when the page is left. MTU has no such range.
    EXPECT_EQ(SettingsModel::LeavingRange(Field::Ttl)->high, 255);
    EXPECT_EQ(SettingsModel::LeavingRange(Field::SynProtection)->high, 2);
    EXPECT_FALSE(SettingsModel::LeavingRange(Field::Mtu));
}

// With an MSS of 1460 each unit of the multiplier adds 4 * 1460 = 5840 bytes. The first two cases
// sit on either side of the largest valid window. An invalid entry brings back the recommended
// pair, 44 and 256960.
TEST(SettingsModel, ChecksTheReceiveWindowWithoutWrapping) {
    const SettingsModel m = Recommended(WindowsFamily::WindowsNt, ConnectionType::Lan);
    // The products in the table hold only for this MSS, so a different one ends the test here.
    ASSERT_EQ(m.chosen[Field::Mss], 1460);
    struct Case {
        const char* multiplier;
        bool valid;
        std::int32_t shownMultiplier;
        std::int32_t rwin;
    };
    const Case cases[] = {
        {"183859", true, 183859, 1073736560},
        {"183860", false, 44, 256960},  // 1073742400
        {"735440", false, 44, 256960},  // 4294969600, which wraps to 2304 in 32 bits
        {"0", false, 44, 256960},
        {"-3", false, 44, 256960},
        {"2147483647", false, 44, 256960},
        {"", false, 44, 256960},
        {"1", true, 1, 5840},
    };
    for (const Case& c : cases) {
        const SettingsModel::RwinCheck r = m.CheckMultiplier(c.multiplier);
        EXPECT_EQ(r.valid, c.valid) << c.multiplier;
        EXPECT_EQ(r.multiplier, c.shownMultiplier) << c.multiplier;
        EXPECT_EQ(r.rwin, c.rwin) << c.multiplier;
    }
    // While the user types, the product is shown in 64 bits and without the upper limit, even
    // where CheckMultiplier would refuse it. Zero or empty text has no product to show.
    EXPECT_EQ(m.RwinWhileTyping("735440"), 4294969600);
    EXPECT_EQ(m.RwinWhileTyping("0"), std::nullopt);
    EXPECT_EQ(m.RwinWhileTyping(""), std::nullopt);

    SettingsModel huge(WindowsFamily::WindowsNt);
    huge.chosen[Field::Mss] = std::numeric_limits<std::int32_t>::max();
    // This product does not fit even in 64 bits, so it is reported as nullopt instead of wrapping.
    // The entry below overflows too, as 2147483647 * 4 * 2147483647 is close to 2^64, and must
    // come out as invalid.
    EXPECT_EQ(huge.RwinProduct(std::numeric_limits<std::int64_t>::max() / 2), std::nullopt);
    EXPECT_FALSE(huge.CheckMultiplier("2147483647").valid);
}

// Blanks around the number and one leading sign are accepted, but all the rest must be decimal
// digits.
TEST(SettingsModel, ParsesWholeNumbersAsTheDataExchangeDoes) {
    EXPECT_EQ(ParseWholeNumber("42"), 42);
    EXPECT_EQ(ParseWholeNumber("  -7\t"), -7);
    EXPECT_EQ(ParseWholeNumber("+3"), 3);
    // Too many digits give the largest 64-bit value, not nullopt, so callers must still check the
    // range they need.
    EXPECT_EQ(ParseWholeNumber("99999999999999999999999"),
              std::numeric_limits<std::int64_t>::max());
    for (const char* bad : {"", " ", "-", "4 2", "1.5", "0x10", "12a"}) {
        EXPECT_EQ(ParseWholeNumber(bad), std::nullopt) << bad;
    }
}

// When a value is not set its number is ignored: 1400 does not appear in "MTU isn't set." An empty
// unit also drops the space before it, giving "4." and not "4 .".
TEST(TextForms, BuildThePageSentences) {
    TempMachine machine;
    CTunerApp app;
    EXPECT_EQ(NumberForm(app, "MTU", true, 1400, "bytes"), "MTU was set to 1400 bytes.");
    EXPECT_EQ(NumberForm(app, "MTU", false, 1400, "bytes"), "MTU isn't set.");
    EXPECT_EQ(NumberForm(app, "HTTP 1.0 value", true, 4, ""), "HTTP 1.0 value was set to 4.");
    EXPECT_EQ(OnOffForm(app, "ICMP", true, 1), "ICMP is currently enabled.");
    EXPECT_EQ(OnOffForm(app, "ICMP", true, 0), "ICMP is currently disabled.");
    EXPECT_EQ(OnOffForm(app, "ICMP", false, 1), "ICMP isn't set.");
    EXPECT_EQ(OptionForm(app, "This value", true, 1), "This value was set to option 1.");
    EXPECT_EQ(ReplaceNumber("Recommended MTU size  :  %d bytes.", 576),
              "Recommended MTU size  :  576 bytes.");
    // Every %d is replaced, while other percent sequences, and a lone % at the end, stay as they
    // are.
    EXPECT_EQ(ReplaceNumber("%s %n %d%d %", 2), "%s %n 22 %");
}

}  // namespace
}  // namespace linktuner
