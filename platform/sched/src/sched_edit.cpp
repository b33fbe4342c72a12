// The work-item properties handler and the values it shows and gives back.
#include "sched_edit.h"

#include <utility>

#include "platform/com_string.h"
#include "sched_call.h"

namespace platform::sched {

namespace {

detail::Guarded<PropertiesHandler> g_handler;

}  // namespace

void setPropertiesHandler(PropertiesHandler handler) {
    g_handler.set(std::move(handler));
}

namespace detail {

PropertiesHandler propertiesHandler() {
    // The handler is returned by value from under the lock, so the caller can run its copy without
    // holding the mutex while another thread registers a new one.
    return g_handler.get();
}

SheetValues valuesOf(const WorkItem& item) {
    SheetValues values;
    values.applicationName = com::toUtf8(item.applicationName);
    values.parameters = com::toUtf8(item.parameters);
    values.workingDirectory = com::toUtf8(item.workingDirectory);
    values.comment = com::toUtf8(item.comment);
    values.enabled = (item.flags & task_flag::kDisabled) == 0;
    // The disabled bit travels in `enabled` alone. applyValues puts it back and refuses an answer
    // that also sets it in `flags`, so the two cannot disagree.
    values.flags = item.flags & ~task_flag::kDisabled;
    values.maxRunTime = item.maxRunTime;
    values.idleMinutes = item.idleMinutes;
    values.idleDeadline = item.idleDeadline;
    values.triggers = item.triggers;
    return values;
}

HResult applyValues(const SheetValues& shown, const SheetValues& answer, WorkItem& item) {
    // Changes go into a copy, which replaces `item` after the last check has passed. Fields that
    // SheetValues does not carry, such as the creator and the run state, come through from the
    // copy.
    WorkItem edited = item;
    const std::pair<std::string SheetValues::*, std::u16string WorkItem::*> texts[] = {
        {&SheetValues::applicationName, &WorkItem::applicationName},
        {&SheetValues::parameters, &WorkItem::parameters},
        {&SheetValues::workingDirectory, &WorkItem::workingDirectory},
        {&SheetValues::comment, &WorkItem::comment},
    };
    for (auto [field, target] : texts) {
        // An unchanged text skips the conversion back from UTF-8 and the length check too, so an
        // edit of other values does not touch it.
        if (answer.*field == shown.*field) {
            continue;
        }
        std::u16string text = com::toUtf16(answer.*field);
        // The limit counts UTF-16 units after conversion, not the UTF-8 bytes of the answer. An
        // embedded null would cut the text short for a reader that takes it as a null-terminated
        // string.
        if (text.size() > kMaxText || text.find(u'\0') != std::u16string::npos) {
            return com::hr::kInvalidArgument;
        }
        edited.*target = std::move(text);
    }
    if ((answer.flags & ~task_flag::kAll) != 0 || (answer.flags & task_flag::kDisabled) != 0) {
        return com::hr::kInvalidArgument;
    }
    edited.flags = answer.flags | (answer.enabled ? 0 : task_flag::kDisabled);
    edited.maxRunTime = answer.maxRunTime;
    edited.idleMinutes = answer.idleMinutes;
    edited.idleDeadline = answer.idleDeadline;
    if (answer.triggers.size() > kMaxTriggers) {
        return com::hr::kInvalidArgument;
    }
    for (const TriggerRecord& t : answer.triggers) {
        if (!validTrigger(t)) {
            return com::hr::kInvalidArgument;
        }
    }
    edited.triggers = answer.triggers;
    item = std::move(edited);
    return com::hr::kOk;
}

}  // namespace detail

}  // namespace platform::sched
