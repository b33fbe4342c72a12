// The service's component object for one work item (Task, PersistFile) and its triggers
// (TaskTrigger), over the store.
#pragma once

#include <memory>
#include <string>

#include "platform/com.h"
#include "platform/sched.h"
#include "sched_internal.h"
#include "sched_store.h"

namespace platform::sched::detail {

// The work item `item` whose file in the store is `fileName` (it need not exist yet).
com::Ptr<Task> makeTask(std::shared_ptr<const Store> store, std::u16string_view fileName,
                        WorkItem item);

}  // namespace platform::sched::detail
