// Task::edit's side of a work item's properties: the handler the process registered, the
// values it is shown, and what comes back taken into the work item.
#pragma once

#include "platform/sched_properties.h"
#include "sched_internal.h"

namespace platform::sched::detail {

// The handler setPropertiesHandler registered; empty when none.
PropertiesHandler propertiesHandler();

// What the handler shows of the work item, its triggers included.
SheetValues valuesOf(const WorkItem& item);

// Takes what the handler gave back into `item` (its triggers included); com::hr::invalidArgument
// for a value the service does not keep, and `item` is then left as it was. Texts left as
// they were shown keep their exact characters.
HResult applyValues(const SheetValues& shown, const SheetValues& answer, WorkItem& item);

}  // namespace platform::sched::detail
