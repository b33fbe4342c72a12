/*
 * Checks the building blocks under COM objects and calls: ids, interface lookup and lifetime,
 * strings, variants, dates and per-thread initialisation. Most conversions are run from tables of
 * input and expected output, often in both directions. A small object with two interface branches,
 * declared first, stands in for a real server in the lifetime checks. Some state belongs to the
 * process or thread, namely the module usage count and the initialisation count, so each test that
 * changes it has to bring it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_string.h"
#include "platform/com_thread.h"
#include "platform/com_variant.h"

namespace com = platform::com;
using com::Variant;
using com::VarType;

namespace {

// Base names the parent interface, which gives a query the link to follow from an interface to
// those it extends.
struct Shape : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{11111111-2222-3333-4444-555555555555}");
    using Base = com::Unknown;
    virtual int corners() = 0;
};

// Two steps above Unknown, so a query for Shape on an object that lists only Square has to climb
// the chain.
struct Square : Shape {
    static constexpr com::Guid iid = com::makeGuid("{11111111-2222-3333-4444-666666666666}");
    using Base = Shape;
    virtual int side() = 0;
};

// A second branch from Unknown, separate from Shape, used to check queries that cross from one
// branch to the other.
struct Named : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{11111111-2222-3333-4444-777777777777}");
    using Base = com::Unknown;
    virtual const char* name() = 0;
};

// Lists just Square and Named; Shape is reachable through Square. Because both branches derive
// from Unknown, the object contains two Unknown bases, and identity needs one of them to be chosen
// consistently.
class Tile : public com::Implements<Square, Named> {
  public:
    // The flag belongs to the test and must outlive the object, whose destructor writes to it.
    explicit Tile(bool* destroyed) : destroyed_(destroyed) {}
    ~Tile() override { *destroyed_ = true; }
    int corners() override { return 4; }
    int side() override { return 3; }
    const char* name() override { return "tile"; }

  private:
    bool* destroyed_;
};

}  // namespace

TEST(ComGuid, ParsesAndFormats) {
    // Being constexpr, the id is parsed during compilation.
    constexpr com::Guid kG = com::makeGuid("{455D2573-6E49-4366-B5C9-F36E247BADBE}");
    EXPECT_EQ(com::toString(kG), "{455D2573-6E49-4366-B5C9-F36E247BADBE}");
    // Braces may be left out as a pair, and lower case digits are accepted.
    EXPECT_EQ(com::parseGuid("455d2573-6e49-4366-b5c9-f36e247badbe"), kG);
    EXPECT_EQ(kG.data1, 0x455D2573u);
    EXPECT_EQ(kG.data4[7], 0xBE);
    // In turn: nothing, an opening brace without its partner, too few groups, a wrong separator,
    // and a G where a hexadecimal digit belongs.
    for (const char* bad :
         {"", "{455D2573-6E49-4366-B5C9-F36E247BADBE", "455D2573-6E49-4366-B5C9",
          "{455D2573x6E49-4366-B5C9-F36E247BADBE}", "{455D2573-6E49-4366-B5C9-F36E247BADBG}"}) {
        EXPECT_FALSE(com::parseGuid(bad)) << bad;
    }
}

TEST(ComObject, QueryFollowsInterfaceChainsAndKeepsIdentity) {
    bool destroyed = false;
    // Compared relative to this value, so other live objects in the process do not disturb the
    // check.
    std::int32_t usageBefore = com::moduleUsage();
    {
        com::Ptr<Tile> tile = com::make<Tile>(&destroyed);
        EXPECT_EQ(com::moduleUsage(), usageBefore + 1);

        com::Ptr<Shape> shape;
        ASSERT_EQ(tile.query(shape), com::hr::kOk);  // a base of Square
        EXPECT_EQ(shape->corners(), 4);
        // Crosses from Shape to Named, which no cast along one inheritance chain could do; the
        // query has to go through the object.
        com::Ptr<Named> named = shape.as<Named>();
        ASSERT_TRUE(named);
        EXPECT_STREQ(named->name(), "tile");

        // Unknown is one pointer whichever interface is asked.
        com::Ptr<com::Unknown> a = shape.as<com::Unknown>();
        com::Ptr<com::Unknown> b = named.as<com::Unknown>();
        EXPECT_EQ(a.get(), b.get());

        com::Ptr<com::Dispatch> none;
        EXPECT_EQ(tile.query(none), com::hr::kNoInterface);
        EXPECT_FALSE(none);
        // A null place for the result is reported as an error even though the interface is
        // supported.
        EXPECT_EQ(tile->queryInterface(Shape::iid, nullptr), com::hr::kInvalidPointer);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(com::moduleUsage(), usageBefore);
}

TEST(ComString, AutomationStringsKeepTheirLength) {
    // The explicit length is needed, since the literal would otherwise end at its embedded zero.
    const std::u16string withZero(u"a\0b", 3);
    com::AutoString s(withZero);
    EXPECT_EQ(s.length(), 3u);
    // The length comes from the string's own record and not from a search for a zero, so it works
    // from the raw pointer too.
    EXPECT_EQ(com::stringLength(s.get()), 3u);
    EXPECT_EQ(s.view(), withZero);
    EXPECT_EQ(com::terminatedLength(s.get()), 1u);  // up to the first zero
    EXPECT_EQ(com::stringLength(nullptr), 0u);
    EXPECT_TRUE(com::AutoString().empty());

    char16_t* t = com::taskString(u"job");
    EXPECT_EQ(com::terminatedLength(t), 3u);
    // Strings made by taskString are owned by the caller and go back through taskFree.
    com::taskFree(t);
}

TEST(ComString, Utf8AndUtf16RoundTrip) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // These rows must survive both directions. The lone surrogate is included because UTF-16 text
    // can contain one; it is kept as the three bytes ED A0 80 and not replaced.
    const Case cases[] = {
        {"", u""},
        {"C:\\WINDOWS\\Tasks", u"C:\\WINDOWS\\Tasks"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},  // a lone surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(com::toUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(com::toUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Malformed input: a stray continuation byte, a truncated sequence, an overlong form.
    EXPECT_EQ(com::toUtf16("a\x80z"), u"a\uFFFDz");
    // Each byte of a broken sequence becomes its own replacement character, so the two bytes left
    // of a three-byte sequence give two.
    EXPECT_EQ(com::toUtf16("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(com::toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
}

TEST(ComVariant, ConvertsAsTheAutomationRuntime) {
    // Expected stays empty in rows that fail, since only the result code is compared for them.
    struct Case {
        Variant from;
        VarType to;
        com::HResult result;
        Variant expected;
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. True becomes
    // -1. An empty variant converts to 0 or to empty text, whereas null, a missing argument and an
    // empty string do not convert to a number. A date with day zero, such as 0.25, prints as a
    // time alone.
    const Case cases[] = {
        {Variant::fromI4(-5), VarType::I2, com::hr::kOk, Variant::fromI2(-5)},
        {Variant::fromI4(40000), VarType::I2, com::hr::kOverflow, {}},
        {Variant::fromDouble(2.5), VarType::I2, com::hr::kOk, Variant::fromI2(2)},
        {Variant::fromDouble(3.5), VarType::I2, com::hr::kOk, Variant::fromI2(4)},
        {Variant::fromDouble(-2.5), VarType::I4, com::hr::kOk, Variant::fromI4(-2)},
        {Variant::fromDouble(3e10), VarType::I4, com::hr::kOverflow, {}},
        {Variant(), VarType::I2, com::hr::kOk, Variant::fromI2(0)},
        {Variant::fromBool(true), VarType::I4, com::hr::kOk, Variant::fromI4(-1)},
        {Variant::fromString(u" 12 "), VarType::I4, com::hr::kOk, Variant::fromI4(12)},
        {Variant::fromString(u"twelve"), VarType::I4, com::hr::kTypeMismatch, {}},
        {Variant::fromString(u""), VarType::I2, com::hr::kTypeMismatch, {}},
        {Variant::fromI2(7), VarType::String, com::hr::kOk, Variant::fromString(u"7")},
        {Variant::fromDouble(1.5), VarType::String, com::hr::kOk, Variant::fromString(u"1.5")},
        {Variant(), VarType::String, com::hr::kOk, Variant::fromString(u"")},
        {Variant::fromDate(38017.6076388889), VarType::String, com::hr::kOk,
         Variant::fromString(u"1/31/2004 2:35:00 PM")},
        {Variant::fromDate(0.25), VarType::String, com::hr::kOk, Variant::fromString(u"6:00:00 AM")},
        {Variant::fromString(u"2004-01-31 14:35"), VarType::Date, com::hr::kOk,
         Variant::fromDate(38017.0 + (14 * 60 + 35) / 1440.0)},
        {Variant::fromString(u"1/31/2004 2:35 PM"), VarType::Date, com::hr::kOk,
         Variant::fromDate(38017.0 + (14 * 60 + 35) / 1440.0)},
        {Variant::fromString(u"2004-02-30"), VarType::Date, com::hr::kTypeMismatch, {}},
        {Variant::fromDouble(3e6), VarType::Date, com::hr::kOverflow, {}},
        {Variant::null(), VarType::I4, com::hr::kTypeMismatch, {}},
        {Variant::missing(), VarType::String, com::hr::kTypeMismatch, {}},
        {Variant::fromI4(1), VarType::Dispatch, com::hr::kTypeMismatch, {}},
    };
    for (const auto& c : cases) {
        Variant out;
        com::HResult r = com::changeType(c.from, c.to, out);
        // Stops at the first wrong result, because the value read below would then have no
        // meaning. The types are printed to identify the row.
        ASSERT_EQ(r, c.result) << static_cast<int>(c.from.type()) << " -> "
                               << static_cast<int>(c.to);
        if (com::failed(r)) {
            continue;
        }
        ASSERT_EQ(out.type(), c.to);
        // A row with a new target type needs a case here, or only its type is compared.
        switch (c.to) {
            case VarType::I2:
                EXPECT_EQ(out.i2(), c.expected.i2());
                break;
            case VarType::I4:
                EXPECT_EQ(out.i4(), c.expected.i4());
                break;
            case VarType::String:
                EXPECT_EQ(out.stringView(), c.expected.stringView());
                break;
            case VarType::Date:
                // Dates are fractions of a day in floating point; the tolerance of 1e-9 days is
                // under a tenth of a millisecond.
                EXPECT_NEAR(out.date(), c.expected.date(), 1e-9);
                break;
            default:
                break;
        }
    }
}

TEST(ComVariant, CopiesOwnStringsAndReferences) {
    bool destroyed = false;
    {
        Variant held;
        {
            com::Ptr<Tile> tile = com::make<Tile>(&destroyed);
            // The cast picks one branch, as a direct conversion from Tile to Unknown would be
            // ambiguous.
            held = Variant::fromUnknown(static_cast<Named*>(tile.get()));
        }
        Variant copy = held;
        held.clear();
        EXPECT_FALSE(destroyed);  // the copy holds its own reference
        Variant moved = std::move(copy);
        // A moved-from variant is left empty, so the reference is now held by moved alone and is
        // released once, at the end of the block.
        EXPECT_EQ(copy.type(), VarType::Empty);
        EXPECT_EQ(moved.type(), VarType::Unknown);
    }
    EXPECT_TRUE(destroyed);

    Variant text = Variant::fromString(u"abc");
    Variant other = text;
    // The text is duplicated: each variant has its own buffer and frees it independently.
    EXPECT_NE(other.string(), text.string());
    EXPECT_EQ(other.stringView(), u"abc");
    EXPECT_TRUE(Variant::missing().isMissing());
}

TEST(ComDate, AutomationDatesOfBrokenDownTimes) {
    // The time of day defaults to midnight, so most dates come out as whole numbers.
    auto time = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        platform::clock::LocalTime t;
        t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
        return t;
    };
    // Day zero is 30 December 1899, and whole days are counted from there.
    EXPECT_EQ(com::toAutomationDate(time(1899, 12, 30)), 0.0);
    EXPECT_EQ(com::toAutomationDate(time(1900, 1, 1)), 2.0);
    // Before day zero the fraction still counts forward within the day: the day is -1 and 6:00 is
    // a quarter, written together as -1.25 and not -0.75.
    EXPECT_EQ(com::toAutomationDate(time(1899, 12, 29, 6)), -1.25);
    EXPECT_NEAR(*com::toAutomationDate(time(2004, 1, 31, 14, 35)), 38017.6076388889, 1e-9);
    // A zeroed time and other impossible fields do not convert.
    EXPECT_FALSE(com::toAutomationDate(platform::clock::LocalTime{}));
    // Fields are checked and not carried over: 29 February needs a leap year, and hour 24 is not
    // taken as the next midnight.
    EXPECT_FALSE(com::toAutomationDate(time(2003, 2, 29)));
    EXPECT_FALSE(com::toAutomationDate(time(2004, 1, 1, 24)));
    // Year 99 is refused, unlike in dateSerial, which reads it as 1999.
    EXPECT_FALSE(com::toAutomationDate(time(99, 12, 31)));

    platform::clock::LocalTime t;
    // Reads the fraction as a magnitude, giving 6:00 on the 29th and not 18:00 on the 28th.
    ASSERT_TRUE(com::fromAutomationDate(-1.25, t));
    EXPECT_EQ(t.year, 1899);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 6);
    ASSERT_TRUE(com::fromAutomationDate(38017.6076388889, t));
    EXPECT_EQ(t.year, 2004);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.dayOfWeek, 6);  // a Saturday
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 35);
    EXPECT_EQ(t.second, 0);
    // The value is less than a millisecond short of midnight. Rounding to whole seconds must carry
    // into the date, giving the 31st at 0:00 and not the 30th at 24:00.
    ASSERT_TRUE(com::fromAutomationDate(0.99999999, t));  // rounds into the next day
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 0);
    EXPECT_FALSE(com::fromAutomationDate(3e6, t));
    // NaN has to be refused explicitly by the range check, since every ordered comparison with it
    // is false.
    EXPECT_FALSE(com::fromAutomationDate(std::nan(""), t));
}

TEST(ComDate, DateSerialFollowsTheRuntimeRule) {
    struct Case {
        int year, month, day;
        int expectYear, expectMonth, expectDay;
    };
    // Years 0 to 29 mean 2000 to 2029 and 30 to 99 mean 1930 to 1999; 100 is taken literally.
    // Months and days out of range carry over. For 0, 0, 0 the year is 2000, month 0 steps back to
    // December 1999, and day 0 to the last day of the month before, 30 November.
    const Case cases[] = {
        {0, 0, 0, 1999, 11, 30},  // an empty end date
        {29, 1, 1, 2029, 1, 1},       {30, 1, 1, 1930, 1, 1},    {99, 12, 31, 1999, 12, 31},
        {2004, 13, 1, 2005, 1, 1},    {2004, 3, 0, 2004, 2, 29}, {2004, 1, 32, 2004, 2, 1},
        {2004, -1, 15, 2003, 11, 15}, {100, 1, 1, 100, 1, 1},
    };
    for (const auto& c : cases) {
        auto d = com::dateSerial(c.year, c.month, c.day);
        ASSERT_TRUE(d) << c.year << "-" << c.month << "-" << c.day;
        platform::clock::LocalTime t;
        // Converted back to fields, so a failure here can come from either direction.
        ASSERT_TRUE(com::fromAutomationDate(*d, t));
        EXPECT_EQ(t.year, c.expectYear);
        EXPECT_EQ(t.month, c.expectMonth);
        EXPECT_EQ(t.day, c.expectDay);
        EXPECT_EQ(t.hour, 0);
    }
    // The carrying has a limit: years past 9999 give no date.
    EXPECT_FALSE(com::dateSerial(10000, 1, 1));
    EXPECT_FALSE(com::dateSerial(65535, 1, 1));
    // The time is a fraction of a day: 875 minutes of 1440, about 0.6076.
    EXPECT_DOUBLE_EQ(com::timeSerial(14, 35, 0), (14 * 60 + 35) / 1440.0);
}

TEST(ComThreadTest, InitialisationsPairUpPerThread) {
    EXPECT_FALSE(com::threadInitialized());
    // Expects a thread with nothing left over from earlier tests, so each of them must balance its
    // calls.
    EXPECT_EQ(com::initializeThread(), com::hr::kOk);
    // A repeated initialisation succeeds with a different code but still counts, and so needs its
    // own uninitialise.
    EXPECT_EQ(com::initializeThread(), com::hr::kOkFalse);
    std::thread([] {
        EXPECT_FALSE(com::threadInitialized()) << "each thread initialises on its own";
        EXPECT_EQ(com::initializeThread(), com::hr::kOk);
        com::uninitializeThread();
    }).join();
    com::uninitializeThread();
    // One of the two initialisations is still open at this point.
    EXPECT_TRUE(com::threadInitialized());
    com::uninitializeThread();
    EXPECT_FALSE(com::threadInitialized());
    com::uninitializeThread();  // one too many does nothing
    // Plain kOk shows that the surplus call did not push the count below zero.
    EXPECT_EQ(com::initializeThread(), com::hr::kOk);
    com::uninitializeThread();
}

TEST(ComThreadTest, InjectedFailureLeavesTheThreadUninitialised) {
    {
        // Replaces the outcome of initialisation until the end of this block.
        com::ScopedThreadInitFault fault([] { return com::hr::kOutOfMemory; });
        EXPECT_EQ(com::initializeThread(), com::hr::kOutOfMemory);
        EXPECT_FALSE(com::threadInitialized());
    }
    // kOk and not kOkFalse: the failed attempt was not counted, so it needs no matching
    // uninitialise.
    EXPECT_EQ(com::initializeThread(), com::hr::kOk);
    com::uninitializeThread();
}
