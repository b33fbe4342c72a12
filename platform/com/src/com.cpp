/*
 * Turns result codes into readable text and identifiers into their braced form, and keeps the
 * module's usage count. Text for a code comes from one constant table, and a code the table lacks
 * still yields a string built from its hex value. The count is atomic and shared between threads:
 * lockModule and unlockModule move it by one and moduleUsage reads it, so each lock needs one
 * matching unlock. FunctionClassFactory::lockServer drives that pair on behalf of its callers.
 */
#include "platform/com.h"

#include <cstdio>

namespace platform::com {

namespace {

struct Description {
    // Held unsigned so that failure codes, which have the top bit set, can be written as plain
    // hex.
    std::uint32_t code;
    const char* text;
};

// The texts the runtime knows: its own results, the errors of the automation runtime and
// the results of the task scheduler service.
constexpr Description kDescriptions[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x00000001u, "The operation completed successfully (false)."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80070002u, "The system cannot find the file specified."},
    {0x80070003u, "The system cannot find the path specified."},
    {0x80070005u, "Access is denied."},
    {0x8007000Eu, "Not enough storage is available to complete this operation."},
    {0x80070035u, "The network path was not found."},
    {0x80070050u, "The file exists."},
    {0x80070070u, "There is not enough space on the disk."},
    {0x80070057u, "The parameter is incorrect."},
    {0x8007007Bu, "The filename, directory name, or volume label syntax is incorrect."},
    {0x8007007Eu, "The specified module could not be found."},
    {0x8007007Fu, "The specified procedure could not be found."},
    {0x8007045Au, "A dynamic link library (DLL) initialization routine failed."},
    {0x80040110u, "Class does not support aggregation (or class object is remote)"},
    {0x80040111u, "ClassFactory cannot supply requested class"},
    {0x80040154u, "Class not registered"},
    {0x800401F3u, "Invalid class string"},
    {0x800401F8u, "DLL for class not found"},
    {0x800401F9u, "Error in the DLL"},
    {0x80040200u, "Error registering the type library"},
    {0x80040201u, "Error registering the class"},
    {0x80020001u, "Unknown interface."},
    {0x80020003u, "Member not found."},
    {0x80020004u, "Parameter not found."},
    {0x80020005u, "Type mismatch."},
    {0x80020006u, "Unknown name."},
    {0x80020007u, "No named arguments."},
    {0x80020008u, "Bad variable type."},
    {0x80020009u, "Exception occurred."},
    {0x8002000Au, "Out of present range."},
    {0x8002000Bu, "Invalid index."},
    {0x8002000Eu, "Invalid number of parameters."},
    {0x8002000Fu, "Parameter not optional."},
    // Errors the automation runtime raises itself.
    {0x800A0005u, "Invalid procedure call or argument"},
    {0x800A0006u, "Overflow"},
    {0x800A0009u, "Subscript out of range"},
    {0x800A000Du, "Type mismatch"},
    {0x800A005Bu, "Object variable or With block variable not set"},
    // The task scheduler service.
    {0x00041300u, "The task is ready to run at its next scheduled time."},
    {0x00041301u, "The task is currently running."},
    {0x00041302u, "The task will not run at the scheduled times because it has been disabled."},
    {0x00041303u, "The task has not yet run."},
    {0x00041304u, "There are no more runs scheduled for this task."},
    {0x00041305u,
     "One or more of the properties that are needed to run this task on a schedule have not "
     "been set."},
    {0x00041306u, "The last run of the task was terminated by the user."},
    {0x00041307u,
     "Either the task has no triggers or the existing triggers are disabled or not set."},
    {0x00041308u, "Event triggers do not have set run times."},
    {0x80041309u, "A task's trigger is not found."},
    {0x8004130Au, "One or more of the properties required to run this task have not been set."},
    {0x8004130Bu, "There is no running instance of the task."},
    {0x8004130Cu, "The Task Scheduler service is not installed on this computer."},
    {0x8004130Du, "The task object could not be opened."},
    {0x8004130Eu, "The object is either an invalid task object or is not a task object."},
    {0x80041315u, "The Task Scheduler service is not running."},
};

// Signed, so an unlock without its lock shows as a negative count and not as a huge one.
std::atomic<std::int32_t> g_usage{0};

}  // namespace

// Yields a non-empty text for every code, successes included, so callers can print the result
// without checking it.
std::string describe(HResult hr) {
    // The cast makes a negative result comparable with the table: -2147467259 becomes 0x80004005.
    auto code = static_cast<std::uint32_t>(hr);
    // The scan stops at the first match, so a second entry for the same code would never be
    // reached.
    for (const auto& d : kDescriptions) {
        if (d.code == code) {
            return d.text;
        }
    }
    // The fallback pads to eight digits: 0x80041316 becomes "Error 0x80041316", 16 characters plus
    // the terminator, well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(code));
    return text;
}

// Writes upper-case hex in braces, grouped 8-4-4-4-12. serverOf() builds a registry path from this
// text, so a change of form changes the key it opens.
std::string toString(const Guid& g) {
    // The text takes 38 characters and a terminator, which leaves one spare byte.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::int32_t moduleUsage() {
    // Pairs with the acq_rel updates below: a thread that sees a new count also sees what the
    // updating thread wrote before it.
    return g_usage.load(std::memory_order_acquire);
}
void lockModule() {
    g_usage.fetch_add(1, std::memory_order_acq_rel);
}
void unlockModule() {
    g_usage.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace platform::com
