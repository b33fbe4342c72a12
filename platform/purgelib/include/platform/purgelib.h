// The history cleaner: the library of the same maker that the popup blocker drives.
//
// The popup blocker constructs one module object and one parameter object, writes the browser
// kind and three switches into the parameter object, points the module at it and calls Scan,
// then one of the two delete calls. For Internet Explorer (kind 1) Scan counts what the user's
// URL cache (platform/url_cache.h) holds of the kinds the switches ask for: history (the first
// switch), cookies (the second) and temporary Internet files (the third); the delete call then
// removes those entries and their files. The machine keeps no cache of the other browsers, so
// for them Scan finds nothing and the delete calls remove nothing.
//
// Every call is also recorded with the parameters it saw; a test may run code inside each call
// (to hold a run) and asks how many calls ever ran at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::purgelib {

// The parameter object: 140 bytes, of which the caller writes the browser kind at byte offset
// 28 (1 Internet Explorer; 2, 3 and 5 the Netscape/Mozilla family; 4 Opera) and three byte
// switches at offsets 129 to 131. The rest belongs to the library.
class CPurgewellParamters {
  public:
    std::uint8_t m_reserved0[28] = {};
    std::int32_t m_browserKind = 0;
    std::uint8_t m_reserved1[97] = {};
    std::uint8_t m_switches[3] = {};
    std::uint8_t m_reserved2[8] = {};
};
static_assert(sizeof(CPurgewellParamters) == 140);

class CPurgewellModule {
  public:
    CPurgewellModule();
    virtual ~CPurgewellModule();

    // The library's scan for the browser kind of the parameter object.
    void Scan();
    // Removal of the redundant entries found for that kind (Opera: the second call).
    void DeleteReduandantEntries();
    void DeleteOperaRedundantEntries();

    std::int32_t m_state = 0;
    // The parameter object the calls read; set by the caller before each run.
    CPurgewellParamters* m_pParameters = nullptr;
    // What the last Scan found; what the last delete call removed.
    std::int32_t m_found = 0;
};

// What the stand-in was asked, process-wide and in order.
struct Call {
    enum class Method { Scan, DeleteReduandantEntries, DeleteOperaRedundantEntries };
    Method method = Method::Scan;
    std::int32_t browserKind = 0;  // -1 when no parameter object was set
    std::uint8_t switches[3] = {};
};

std::vector<Call> calls();
void clearCalls();
// Runs inside every call, after it was recorded (null: nothing).
void setCallHook(std::function<void(const Call&)> hook);
// The most calls that were in progress at the same moment since the last clearCalls().
int mostAtOnce();

}  // namespace platform::purgelib
