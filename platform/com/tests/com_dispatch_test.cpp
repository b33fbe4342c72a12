/*
 * Drives a real server library through its exported entry points and its objects through
 * late-bound calls. The helpers load the library, ask it for a class factory and have that create
 * an accumulator, which the tests then use either through DispatchDriver, which throws on failure,
 * or through invoke, which hands back a result to inspect. The accumulator keeps a running total,
 * so the expected values in a test depend on the calls before them. Objects must be released by
 * the end of a test, since one test expects the library to report that it has none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "com_test_server.h"
#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_server.h"

namespace com = platform::com;
using com::Variant;

namespace {

// The result starts as a failure, so the check proves that load itself reported success. The
// loader's message is shown when it did not.
std::shared_ptr<com::Library> serverLibrary() {
    com::HResult r = com::hr::kFail;
    std::string message;
    auto library = com::Library::load(COM_TEST_SERVER, r, &message);
    EXPECT_EQ(r, com::hr::kOk) << message;
    return library;
}

// Goes the whole way from library to class object to instance. The factory is released on return,
// so the caller holds only the accumulator.
com::Ptr<com::Dispatch> newAccumulator() {
    auto library = serverLibrary();
    com::Ptr<com::ClassFactory> factory;
    EXPECT_EQ(com::classObjectOf(*library, accumulator::kClsid, factory), com::hr::kOk);
    com::Ptr<com::Dispatch> object;
    EXPECT_EQ(factory->createInstance(nullptr, com::Dispatch::iid, object.putVoid()), com::hr::kOk);
    return object;
}

// Converts before reading, so a test can compare numbers without depending on which type the
// member returned.
std::int32_t i4(const Variant& v) {
    Variant out;
    EXPECT_EQ(com::changeType(v, com::VarType::I4, out), com::hr::kOk);
    return out.i4();
}

}  // namespace

TEST(ComLibrary, LoadsServersAndTellsWhyNot) {
    auto first = serverLibrary();
    ASSERT_TRUE(first);
    // Compares the shared pointers themselves: a second load of the same path yields the same
    // library object while the first is held.
    EXPECT_EQ(serverLibrary(), first);  // loaded once
    EXPECT_NE(first->symbol(com::entry::kGetClassObject), nullptr);
    // An export the library lacks gives a null pointer, so optional entry points can be probed.
    EXPECT_EQ(first->symbol(com::entry::kRegisterServer), nullptr);

    com::HResult r = com::hr::kOk;
    // The message argument may be left out. The result is set to success beforehand so that the
    // failure code must come from this call.
    EXPECT_FALSE(com::Library::load("/nonexistent/lib.dll", r));
    EXPECT_EQ(r, com::hr::kModuleNotFound);

    // The process id in the name keeps runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("qv-com-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "text.dll") << "not a library";
    std::string message;
    EXPECT_FALSE(com::Library::load(folder / "text.dll", r, &message));
    EXPECT_EQ(r, com::hr::kErrorInLibrary);
    EXPECT_FALSE(message.empty());
    std::filesystem::remove_all(folder);

    com::Ptr<com::ClassFactory> factory;
    // An interface id serves here as a class id that the server does not know.
    EXPECT_EQ(com::classObjectOf(*first, com::Dispatch::iid, factory), com::hr::kClassNotAvailable);
    EXPECT_EQ(com::classObjectOf(*first, accumulator::kClsid, factory), com::hr::kOk);
    com::Ptr<com::Unknown> object;
    // The factory passes itself merely as some non-null outer object; that alone makes the server
    // refuse.
    EXPECT_EQ(factory->createInstance(factory.get(), com::Unknown::iid, object.putVoid()),
              com::hr::kNoAggregation);
}

TEST(ComLibrary, ServerStaysInUseWhileItsObjectsLive) {
    auto library = serverLibrary();
    auto canUnload = library->entryPoint<com::entry::CanUnloadNow>(com::entry::kCanUnloadNow);
    ASSERT_NE(canUnload, nullptr);
    // Holds only if earlier tests in the process released their accumulators, because the library
    // and its count are shared.
    EXPECT_EQ(canUnload(), com::hr::kOk);
    {
        com::Ptr<com::Dispatch> object = newAccumulator();
        // The answer is a success code other than kOk, so it has to be compared by value; a check
        // for failure would not tell the two apart.
        EXPECT_EQ(canUnload(), com::hr::kOkFalse);
    }
    EXPECT_EQ(canUnload(), com::hr::kOk);
}

TEST(ComDispatch, CallsMembersAcrossTheLibraryBoundary) {
    com::DispatchDriver driver(newAccumulator());
    EXPECT_EQ(i4(driver.call(accumulator::kAdd, {Variant::fromI4(5)})), 5);
    // Arguments arrive in their order: Add(Amount, Times).
    EXPECT_EQ(i4(driver.call(accumulator::kAdd, {Variant::fromI4(2), Variant::fromI2(3)})), 11);
    // A missing optional Times counts as one. The total so far runs 5, then 5 + 2 * 3 = 11, then
    // 11 + 1 = 12.
    EXPECT_EQ(i4(driver.call(accumulator::kAdd, {Variant::fromI4(1), Variant::missing()})), 12);
    // Converted as the runtime converts.
    EXPECT_EQ(i4(driver.call(accumulator::kAdd, {Variant::fromString(u"8")})), 20);

    // A put replaces the total, here 20, instead of adding to it, and the 16-bit value keeps its
    // sign.
    driver.put(accumulator::kTotal, Variant::fromI2(-4));
    EXPECT_EQ(i4(driver.get(accumulator::kTotal)), -4);
    driver.put(accumulator::kLabel, Variant::fromString(u"R\u00E9sum\u00E9"));
    EXPECT_EQ(driver.get(accumulator::kLabel).stringView(), u"R\u00E9sum\u00E9");

    // Without an id, get gives the object the driver holds; with an id, as above, it reads a
    // property.
    com::Ptr<com::Dispatch> object(driver.get());
    // Names are matched without regard to case.
    const char16_t* names[] = {u"tOTAL"};
    com::DispId id = 0;
    EXPECT_EQ(object->idsOfNames(names, 1, &id), com::hr::kOk);
    EXPECT_EQ(id, accumulator::kTotal);
    const char16_t* unknown[] = {u"Subtract"};
    EXPECT_EQ(object->idsOfNames(unknown, 1, &id), com::hr::kUnknownName);
    // A failed lookup overwrites the id, so the one found before cannot be used by mistake.
    EXPECT_EQ(id, com::dispid::kUnknown);
}

TEST(ComDispatch, RefusesCallsThatDoNotFit) {
    com::Ptr<com::Dispatch> object = newAccumulator();
    // The arguments are listed in call order, while argError is an index into the reversed array.
    // With text for Amount and 1 for Times, the bad value is first in the list but at position 1
    // in the error.
    struct Case {
        const char* what;
        com::DispId id;
        std::uint16_t kind;
        std::vector<Variant> args;
        com::HResult result;
        std::uint32_t argError;
    };
    const Case cases[] = {
        {"unknown member", 0x60039999, com::invoke_kind::kMethod, {}, com::hr::kMemberNotFound, 0},
        {"put on a method",
         accumulator::kAdd,
         com::invoke_kind::kPropertyPut,
         {Variant::fromI4(1)},
         com::hr::kMemberNotFound,
         0},
        {"no arguments", accumulator::kAdd, com::invoke_kind::kMethod, {}, com::hr::kBadParamCount, 0},
        {"too many",
         accumulator::kAdd,
         com::invoke_kind::kMethod,
         {Variant::fromI4(1), Variant::fromI4(1), Variant::fromI4(1)},
         com::hr::kBadParamCount,
         0},
        {"required left out",
         accumulator::kAdd,
         com::invoke_kind::kMethod,
         {Variant::missing()},
         com::hr::kParamNotOptional,
         0},
        // Positions count in the reversed argument array: Times is at 0, Amount at 1.
        {"text for a number",
         accumulator::kAdd,
         com::invoke_kind::kMethod,
         {Variant::fromString(u"x"), Variant::fromI2(1)},
         com::hr::kTypeMismatch,
         1},
        {"too large for 16 bits",
         accumulator::kAdd,
         com::invoke_kind::kMethod,
         {Variant::fromI4(1), Variant::fromI4(40000)},
         com::hr::kOverflow,
         0},
    };
    for (const auto& c : cases) {
        auto outcome = com::invoke(*object, c.id, c.kind, c.args);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.argError, c.argError) << c.what;
    }

    // Named arguments other than a put's value are not supported.
    Variant arg = Variant::fromI4(1);
    com::DispId named = 7;
    // The last two numbers count all arguments and the named ones, so the single argument is a
    // named one.
    com::DispParams params{&arg, &named, 1, 1};
    EXPECT_EQ(object->invoke(accumulator::kAdd, com::invoke_kind::kMethod, &params, nullptr, nullptr,
                             nullptr),
              com::hr::kNoNamedArgs);
}

TEST(ComDispatch, RaisesMemberErrorsWithTheirDescription) {
    com::DispatchDriver driver(newAccumulator());
    try {
        // The member fails with the code it is given. This particular code comes with a
        // description and a source, which must survive the way into the exception.
        driver.call(accumulator::kFail, {Variant::fromI4(accumulator::kDescribedFailure)});
        FAIL() << "no error";
    } catch (const com::DispatchError& e) {
        EXPECT_EQ(e.code(), accumulator::kDescribedFailure);
        EXPECT_EQ(e.description(), "Accumulator refused");
        EXPECT_EQ(e.source(), "Test.Accumulator");
    }
    // A plain failure travels unchanged, described by the runtime.
    auto outcome = com::invoke(*driver.get(), accumulator::kFail, com::invoke_kind::kMethod,
                               std::vector<Variant>{Variant::fromI4(0x800A0009)});
    // The result only says that an exception was raised; the member's own code is read through
    // error().
    EXPECT_EQ(outcome.result, com::hr::kException);
    EXPECT_EQ(outcome.error(), com::makeResult(0x800A0009u));
    EXPECT_EQ(outcome.description(), "Subscript out of range");
    // Without room for the exception the code itself comes back.
    Variant code = Variant::fromI4(0x80070002);
    com::DispParams params{&code, nullptr, 1, 0};
    EXPECT_EQ(driver.get()->invoke(accumulator::kFail, com::invoke_kind::kMethod, &params, nullptr,
                                   nullptr, nullptr),
              com::hr::kFileNotFound);

    // A driver that holds no object throws the same exception type as a failed call, so callers
    // need just one handler.
    com::DispatchDriver idle;
    EXPECT_THROW(idle.call(accumulator::kAdd), com::DispatchError);
}

TEST(ComDispatch, EnumeratesASnapshot) {
    com::DispatchDriver driver(newAccumulator());
    // The enumerator will list the total after each call: 1, 1 + 2 = 3, 3 + 3 = 6.
    for (int i = 1; i <= 3; ++i) {
        driver.call(accumulator::kAdd, {Variant::fromI4(i)});
    }
    Variant e = driver.call(com::dispid::kNewEnum);
    ASSERT_EQ(e.type(), com::VarType::Unknown);
    com::Ptr<com::VariantEnum> items;
    // The call hands out a plain Unknown, so the enumerator interface has to be queried for.
    ASSERT_EQ(com::Ptr<com::Unknown>(e.unknown()).query(items), com::hr::kOk);

    Variant got[2];
    std::uint32_t fetched = 0;
    EXPECT_EQ(items->next(2, got, &fetched), com::hr::kOk);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].i4(), 1);
    EXPECT_EQ(got[1].i4(), 3);

    com::Ptr<com::VariantEnum> copy;
    // The copy starts at the position of the original, after two items, and moves on its own from
    // there.
    ASSERT_EQ(items->clone(copy.put()), com::hr::kOk);
    // One of the two requested items is left. A short read is a success code, so callers must go
    // by the fetched count.
    EXPECT_EQ(items->next(2, got, &fetched), com::hr::kOkFalse);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].i4(), 6);
    driver.call(accumulator::kAdd, {Variant::fromI4(100)});  // later changes are not seen
    // Only one item remains for the copy, so skipping five stops at the end and the next read
    // fetches nothing.
    EXPECT_EQ(copy->skip(5), com::hr::kOkFalse);
    EXPECT_EQ(copy->next(1, got, &fetched), com::hr::kOkFalse);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(copy->reset(), com::hr::kOk);
    EXPECT_EQ(copy->next(1, got, &fetched), com::hr::kOk);
    EXPECT_EQ(got[0].i4(), 1);
}
