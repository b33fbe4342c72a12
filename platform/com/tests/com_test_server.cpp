// An in-process server for the loader and automation tests: one creatable class, an
// accumulator driven through automation.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "com_test_server.h"
#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_server.h"

namespace com = platform::com;

namespace {

class Accumulator : public com::AutomationObject<Accumulator, com::Dispatch> {
  public:
    static constexpr std::u16string_view errorSource = u"Test.Accumulator";
    static std::span<const com::Member<Accumulator>> members();

    std::int32_t total = 0;
    com::AutoString label;
    std::vector<std::int32_t> history;
};

using Args = com::Arguments;
using com::Variant;

const com::Member<Accumulator> kMembers[] = {
    {accumulator::add, u"Add", com::invokeKind::method,
     [](Accumulator& self, Args& args, Variant& result) {
         std::int32_t amount = 0;
         std::int16_t times = 1;
         if (com::HResult r = args.expect(1, 1); com::failed(r)) {
             return r;
         }
         if (com::HResult r = args.toI4(0, amount); com::failed(r)) {
             return r;
         }
         if (args.given(1)) {
             if (com::HResult r = args.toI2(1, times); com::failed(r)) {
                 return r;
             }
         }
         self.total += amount * times;
         self.history.push_back(self.total);
         result = Variant::fromI4(self.total);
         return com::hr::ok;
     }},
    {accumulator::total, u"Total", com::invokeKind::propertyGet,
     [](Accumulator& self, Args& args, Variant& result) {
         if (com::HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         result = Variant::fromI4(self.total);
         return com::hr::ok;
     }},
    {accumulator::total, u"Total", com::invokeKind::propertyPut,
     [](Accumulator& self, Args& args, Variant&) { return args.putI4(self.total); }},
    {accumulator::label, u"Label", com::invokeKind::propertyGet,
     [](Accumulator& self, Args&, Variant& result) {
         result = Variant::fromString(self.label.view());
         return com::hr::ok;
     }},
    {accumulator::label, u"Label", com::invokeKind::propertyPut,
     [](Accumulator& self, Args& args, Variant&) { return args.putString(self.label); }},
    {accumulator::fail, u"Fail", com::invokeKind::method,
     [](Accumulator&, Args& args, Variant&) {
         std::int32_t code = 0;
         if (com::HResult r = args.toI4(0, code); com::failed(r)) {
             return r;
         }
         if (code == accumulator::describedFailure) {
             return com::raiseError(code, u"Accumulator refused", u"");
         }
         return static_cast<com::HResult>(code);
     }},
    {com::dispid::newEnum, u"NewEnum", com::invokeKind::method,
     [](Accumulator& self, Args&, Variant& result) {
         std::vector<Variant> items;
         for (auto v : self.history) {
             items.push_back(Variant::fromI4(v));
         }
         result = Variant::fromUnknown(com::makeVariantEnum(std::move(items)).get());
         return com::hr::ok;
     }},
};

std::span<const com::Member<Accumulator>> Accumulator::members() {
    return kMembers;
}

}  // namespace

QV_COM_EXPORT com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                             void** object) {
    if (object == nullptr || clsid == nullptr || iid == nullptr) {
        return com::hr::invalidPointer;
    }
    *object = nullptr;
    if (*clsid != accumulator::clsid) {
        return com::hr::classNotAvailable;
    }
    auto factory = com::make<com::FunctionClassFactory>([](com::Ptr<com::Unknown>& made) {
        made = com::make<Accumulator>();
        return com::hr::ok;
    });
    return factory->queryInterface(*iid, object);
}

QV_COM_EXPORT com::HResult DllCanUnloadNow() {
    return com::canUnloadModule();
}

// Tells its loading and unloading by appending "attach" and "detach" lines to the file that
// QV_COM_TEST_EVENTS names, and refuses to load while QV_COM_TEST_REFUSE is set.
QV_COM_EXPORT bool DllMain(com::ModuleEvent event) {
    if (const char* file = std::getenv("QV_COM_TEST_EVENTS")) {
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fputs(event == com::ModuleEvent::Attach ? "attach\n" : "detach\n", out);
            std::fclose(out);
        }
    }
    return event != com::ModuleEvent::Attach || std::getenv("QV_COM_TEST_REFUSE") == nullptr;
}
