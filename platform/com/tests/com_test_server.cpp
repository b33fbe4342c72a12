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
    {accumulator::kAdd, u"Add", com::invoke_kind::kMethod,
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
         return com::hr::kOk;
     }},
    {accumulator::kTotal, u"Total", com::invoke_kind::kPropertyGet,
     [](Accumulator& self, Args& args, Variant& result) {
         if (com::HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         result = Variant::fromI4(self.total);
         return com::hr::kOk;
     }},
    {accumulator::kTotal, u"Total", com::invoke_kind::kPropertyPut,
     [](Accumulator& self, Args& args, Variant&) { return args.putI4(self.total); }},
    {accumulator::kLabel, u"Label", com::invoke_kind::kPropertyGet,
     [](Accumulator& self, Args&, Variant& result) {
         result = Variant::fromString(self.label.view());
         return com::hr::kOk;
     }},
    {accumulator::kLabel, u"Label", com::invoke_kind::kPropertyPut,
     [](Accumulator& self, Args& args, Variant&) { return args.putString(self.label); }},
    {accumulator::kFail, u"Fail", com::invoke_kind::kMethod,
     [](Accumulator&, Args& args, Variant&) {
         std::int32_t code = 0;
         if (com::HResult r = args.toI4(0, code); com::failed(r)) {
             return r;
         }
         if (code == accumulator::kDescribedFailure) {
             return com::raiseError(code, u"Accumulator refused", u"");
         }
         return static_cast<com::HResult>(code);
     }},
    {com::dispid::kNewEnum, u"NewEnum", com::invoke_kind::kMethod,
     [](Accumulator& self, Args&, Variant& result) {
         std::vector<Variant> items;
         for (auto v : self.history) {
             items.push_back(Variant::fromI4(v));
         }
         result = Variant::fromUnknown(com::makeVariantEnum(std::move(items)).get());
         return com::hr::kOk;
     }},
};

std::span<const com::Member<Accumulator>> Accumulator::members() {
    return kMembers;
}

}  // namespace

QV_COM_EXPORT com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                             void** object) {
    if (object == nullptr || clsid == nullptr || iid == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *object = nullptr;
    if (*clsid != accumulator::kClsid) {
        return com::hr::kClassNotAvailable;
    }
    auto factory = com::make<com::FunctionClassFactory>([](com::Ptr<com::Unknown>& made) {
        made = com::make<Accumulator>();
        return com::hr::kOk;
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
