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

std::shared_ptr<com::Library> serverLibrary() {
    com::HResult r = com::hr::fail;
    std::string message;
    auto library = com::Library::load(COM_TEST_SERVER, r, &message);
    EXPECT_EQ(r, com::hr::ok) << message;
    return library;
}

com::Ptr<com::Dispatch> newAccumulator() {
    auto library = serverLibrary();
    com::Ptr<com::ClassFactory> factory;
    EXPECT_EQ(com::classObjectOf(*library, accumulator::clsid, factory), com::hr::ok);
    com::Ptr<com::Dispatch> object;
    EXPECT_EQ(factory->createInstance(nullptr, com::Dispatch::iid, object.putVoid()), com::hr::ok);
    return object;
}

std::int32_t i4(const Variant& v) {
    Variant out;
    EXPECT_EQ(com::changeType(v, com::VarType::I4, out), com::hr::ok);
    return out.i4();
}

}  // namespace

TEST(ComLibrary, LoadsServersAndTellsWhyNot) {
    auto first = serverLibrary();
    ASSERT_TRUE(first);
    EXPECT_EQ(serverLibrary(), first);  // loaded once
    EXPECT_NE(first->symbol(com::entry::getClassObject), nullptr);
    EXPECT_EQ(first->symbol(com::entry::registerServer), nullptr);

    com::HResult r = com::hr::ok;
    EXPECT_FALSE(com::Library::load("/nonexistent/lib.dll", r));
    EXPECT_EQ(r, com::hr::moduleNotFound);

    auto folder = std::filesystem::temp_directory_path() / ("qv-com-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "text.dll") << "not a library";
    std::string message;
    EXPECT_FALSE(com::Library::load(folder / "text.dll", r, &message));
    EXPECT_EQ(r, com::hr::errorInLibrary);
    EXPECT_FALSE(message.empty());
    std::filesystem::remove_all(folder);

    com::Ptr<com::ClassFactory> factory;
    EXPECT_EQ(com::classObjectOf(*first, com::Dispatch::iid, factory), com::hr::classNotAvailable);
    EXPECT_EQ(com::classObjectOf(*first, accumulator::clsid, factory), com::hr::ok);
    com::Ptr<com::Unknown> object;
    EXPECT_EQ(factory->createInstance(factory.get(), com::Unknown::iid, object.putVoid()),
              com::hr::noAggregation);
}

TEST(ComLibrary, ServerStaysInUseWhileItsObjectsLive) {
    auto library = serverLibrary();
    auto canUnload = library->entryPoint<com::entry::CanUnloadNow>(com::entry::canUnloadNow);
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), com::hr::ok);
    {
        com::Ptr<com::Dispatch> object = newAccumulator();
        EXPECT_EQ(canUnload(), com::hr::okFalse);
    }
    EXPECT_EQ(canUnload(), com::hr::ok);
}

TEST(ComDispatch, CallsMembersAcrossTheLibraryBoundary) {
    com::DispatchDriver driver(newAccumulator());
    EXPECT_EQ(i4(driver.call(accumulator::add, {Variant::fromI4(5)})), 5);
    // Arguments arrive in their order: Add(Amount, Times).
    EXPECT_EQ(i4(driver.call(accumulator::add, {Variant::fromI4(2), Variant::fromI2(3)})), 11);
    EXPECT_EQ(i4(driver.call(accumulator::add, {Variant::fromI4(1), Variant::missing()})), 12);
    // Converted as the runtime converts.
    EXPECT_EQ(i4(driver.call(accumulator::add, {Variant::fromString(u"8")})), 20);

    driver.put(accumulator::total, Variant::fromI2(-4));
    EXPECT_EQ(i4(driver.get(accumulator::total)), -4);
    driver.put(accumulator::label, Variant::fromString(u"R\u00E9sum\u00E9"));
    EXPECT_EQ(driver.get(accumulator::label).stringView(), u"R\u00E9sum\u00E9");

    com::Ptr<com::Dispatch> object(driver.get());
    const char16_t* names[] = {u"tOTAL"};
    com::DispId id = 0;
    EXPECT_EQ(object->idsOfNames(names, 1, &id), com::hr::ok);
    EXPECT_EQ(id, accumulator::total);
    const char16_t* unknown[] = {u"Subtract"};
    EXPECT_EQ(object->idsOfNames(unknown, 1, &id), com::hr::unknownName);
    EXPECT_EQ(id, com::dispid::unknown);
}

TEST(ComDispatch, RefusesCallsThatDoNotFit) {
    com::Ptr<com::Dispatch> object = newAccumulator();
    struct Case {
        const char* what;
        com::DispId id;
        std::uint16_t kind;
        std::vector<Variant> args;
        com::HResult result;
        std::uint32_t argError;
    };
    const Case cases[] = {
        {"unknown member", 0x60039999, com::invokeKind::method, {}, com::hr::memberNotFound, 0},
        {"put on a method",
         accumulator::add,
         com::invokeKind::propertyPut,
         {Variant::fromI4(1)},
         com::hr::memberNotFound,
         0},
        {"no arguments", accumulator::add, com::invokeKind::method, {}, com::hr::badParamCount, 0},
        {"too many",
         accumulator::add,
         com::invokeKind::method,
         {Variant::fromI4(1), Variant::fromI4(1), Variant::fromI4(1)},
         com::hr::badParamCount,
         0},
        {"required left out",
         accumulator::add,
         com::invokeKind::method,
         {Variant::missing()},
         com::hr::paramNotOptional,
         0},
        // Positions count in the reversed argument array: Times is at 0, Amount at 1.
        {"text for a number",
         accumulator::add,
         com::invokeKind::method,
         {Variant::fromString(u"x"), Variant::fromI2(1)},
         com::hr::typeMismatch,
         1},
        {"too large for 16 bits",
         accumulator::add,
         com::invokeKind::method,
         {Variant::fromI4(1), Variant::fromI4(40000)},
         com::hr::overflow,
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
    com::DispParams params{&arg, &named, 1, 1};
    EXPECT_EQ(object->invoke(accumulator::add, com::invokeKind::method, &params, nullptr, nullptr,
                             nullptr),
              com::hr::noNamedArgs);
}

TEST(ComDispatch, RaisesMemberErrorsWithTheirDescription) {
    com::DispatchDriver driver(newAccumulator());
    try {
        driver.call(accumulator::fail, {Variant::fromI4(accumulator::describedFailure)});
        FAIL() << "no error";
    } catch (const com::DispatchError& e) {
        EXPECT_EQ(e.code(), accumulator::describedFailure);
        EXPECT_EQ(e.description(), "Accumulator refused");
        EXPECT_EQ(e.source(), "Test.Accumulator");
    }
    // A plain failure travels unchanged, described by the runtime.
    auto outcome = com::invoke(*driver.get(), accumulator::fail, com::invokeKind::method,
                               std::vector<Variant>{Variant::fromI4(0x800A0009)});
    EXPECT_EQ(outcome.result, com::hr::exception);
    EXPECT_EQ(outcome.error(), com::makeResult(0x800A0009u));
    EXPECT_EQ(outcome.description(), "Subscript out of range");
    // Without room for the exception the code itself comes back.
    Variant code = Variant::fromI4(0x80070002);
    com::DispParams params{&code, nullptr, 1, 0};
    EXPECT_EQ(driver.get()->invoke(accumulator::fail, com::invokeKind::method, &params, nullptr,
                                   nullptr, nullptr),
              com::hr::fileNotFound);

    com::DispatchDriver idle;
    EXPECT_THROW(idle.call(accumulator::add), com::DispatchError);
}

TEST(ComDispatch, EnumeratesASnapshot) {
    com::DispatchDriver driver(newAccumulator());
    for (int i = 1; i <= 3; ++i) {
        driver.call(accumulator::add, {Variant::fromI4(i)});
    }
    Variant e = driver.call(com::dispid::newEnum);
    ASSERT_EQ(e.type(), com::VarType::Unknown);
    com::Ptr<com::VariantEnum> items;
    ASSERT_EQ(com::Ptr<com::Unknown>(e.unknown()).query(items), com::hr::ok);

    Variant got[2];
    std::uint32_t fetched = 0;
    EXPECT_EQ(items->next(2, got, &fetched), com::hr::ok);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].i4(), 1);
    EXPECT_EQ(got[1].i4(), 3);

    com::Ptr<com::VariantEnum> copy;
    ASSERT_EQ(items->clone(copy.put()), com::hr::ok);
    EXPECT_EQ(items->next(2, got, &fetched), com::hr::okFalse);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].i4(), 6);
    driver.call(accumulator::add, {Variant::fromI4(100)});  // later changes are not seen
    EXPECT_EQ(copy->skip(5), com::hr::okFalse);
    EXPECT_EQ(copy->next(1, got, &fetched), com::hr::okFalse);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(copy->reset(), com::hr::ok);
    EXPECT_EQ(copy->next(1, got, &fetched), com::hr::ok);
    EXPECT_EQ(got[0].i4(), 1);
}
