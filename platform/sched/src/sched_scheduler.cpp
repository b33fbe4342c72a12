// The service's component object (Scheduler) and its enumerator of work items, and the
// connection to the service.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/com_string.h"
#include "platform/machine.h"
#include "platform/sched.h"
#include "platform/text.h"
#include "sched_call.h"
#include "sched_internal.h"
#include "sched_store.h"
#include "sched_task.h"

namespace platform::sched {

namespace {

using detail::enter;
using detail::Store;

// Hands out a fixed list of work item names in batches. The list is shared and const, so clones
// can read the same one while each keeps its own place. position_ never passes the end of the
// list, which keeps the subtractions in next and skip from wrapping around.
class ItemEnum : public com::Implements<WorkItemEnum> {
  public:
    ItemEnum(std::shared_ptr<const std::vector<std::u16string>> names, std::size_t position)
        : names_(std::move(names)), position_(position) {}

    HResult next(std::uint32_t count, char16_t*** names, std::uint32_t* fetched) override {
        // Zeroed before the first check, so a caller that passes fetched reads 0 after every
        // failure.
        if (fetched != nullptr) {
            *fetched = 0;
        }
        if (HResult r = enter("next", names); com::failed(r)) {
            return r;
        }
        // With 5 names, position 3 and a count of 4, n is 2: two names are handed out and the
        // result is kOkFalse, meaning fewer than asked for.
        std::size_t n = std::min<std::size_t>(count, names_->size() - position_);
        // Asking for nothing succeeds even at the end of the list; asking for names when none are
        // left gives kOkFalse.
        if (n == 0) {
            return count == 0 ? com::hr::kOk : com::hr::kOkFalse;
        }
        auto** array = static_cast<char16_t**>(com::taskAlloc(n * sizeof(char16_t*)));
        if (array == nullptr) {
            return com::hr::kOutOfMemory;
        }
        for (std::size_t i = 0; i < n; ++i) {
            array[i] = com::taskString((*names_)[position_ + i]);
            if (array[i] == nullptr) {
                // The batch is handed over whole or not at all: the strings made so far and then
                // the array are freed, and position_ has not moved, so the same call can be
                // repeated.
                for (std::size_t k = 0; k < i; ++k) {
                    com::taskFree(array[k]);
                }
                com::taskFree(array);
                return com::hr::kOutOfMemory;
            }
        }
        // Moved only once every string exists, so no failure above can lose names.
        position_ += n;
        *names = array;
        if (fetched != nullptr) {
            *fetched = static_cast<std::uint32_t>(n);
        }
        return n == count ? com::hr::kOk : com::hr::kOkFalse;
    }
    HResult skip(std::uint32_t count) override {
        std::size_t left = names_->size() - position_;
        // A count larger than what is left stops at the end and gives kOkFalse: with 2 names left,
        // skip(5) moves by 2.
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? com::hr::kOk : com::hr::kOkFalse;
    }
    HResult reset() override {
        position_ = 0;
        return com::hr::kOk;
    }
    HResult clone(WorkItemEnum** copy) override {
        // The copy starts at the current position, not at the first name, and moves on its own
        // from there.
        return com::hand(com::make<ItemEnum>(names_, position_), copy);
    }

  private:
    std::shared_ptr<const std::vector<std::u16string>> names_;
    std::size_t position_;
};

// The service's component object. It keeps no work items itself: each call goes to the folder
// through the shared store, so changes made by other processes are seen at the next call.
class SchedulerObject : public com::Implements<Scheduler> {
  public:
    explicit SchedulerObject(std::shared_ptr<const Store> store) : store_(std::move(store)) {}

    HResult targetComputer(char16_t** name) override {
        if (HResult r = enter("targetComputer", name); com::failed(r)) {
            return r;
        }
        return detail::handString(u"\\\\" + com::toUtf16(store_->service().computerName), name);
    }
    HResult setTargetComputer(const char16_t* name) override {
        if (HResult r = enter("setTargetComputer"); com::failed(r)) {
            return r;
        }
        // Only this computer can be the target. The name may come with or without its two leading
        // backslashes and in any case, and an empty name means this computer too; nothing is
        // stored, since the target can't change.
        std::u16string_view given(name == nullptr ? u"" : name, com::terminatedLength(name));
        if (given.substr(0, 2) == u"\\\\") {
            given.remove_prefix(2);
        }
        if (given.empty() ||
            text::equalNoCase(given, com::toUtf16(store_->service().computerName))) {
            return com::hr::kOk;
        }
        return hr::kBadNetworkPath;
    }
    HResult enumerate(WorkItemEnum** items) override {
        if (HResult r = enter("enumerate", items); com::failed(r)) {
            return r;
        }
        // The enumerator gets the names as they are now; work items added or deleted later don't
        // alter its list.
        auto names = std::make_shared<std::vector<std::u16string>>();
        if (HResult r = store_->list(*names); com::failed(r)) {
            return r;
        }
        return com::hand(com::make<ItemEnum>(std::move(names), 0), items);
    }
    HResult activate(const char16_t* name, Task** task) override {
        if (HResult r = enter("activate", task); com::failed(r)) {
            return r;
        }
        auto fileName = detail::fileNameOf(name);
        if (!fileName) {
            return hr::kInvalidName;
        }
        // The store gives the name as the file spells it, and that spelling, not the caller's, is
        // used to open the file and to make the task.
        auto found = store_->find(*fileName);
        if (!found) {
            return hr::kNotFound;
        }
        detail::WorkItem item;
        // A file deleted since the lookup makes this read fail with kNotFound, the same status as
        // a name that was never there.
        if (HResult r = detail::readWorkItem(store_->hostOf(*found), item); com::failed(r)) {
            return r;
        }
        return com::hand(detail::makeTask(store_, *found, std::move(item)), task);
    }
    HResult deleteItem(const char16_t* name) override {
        if (HResult r = enter("deleteItem"); com::failed(r)) {
            return r;
        }
        auto fileName = detail::fileNameOf(name);
        if (!fileName) {
            return hr::kInvalidName;
        }
        // Held over both the lookup and the removal. Run records are updated by reading and
        // rewriting the file under this same lock; without it, an update that had already read the
        // file could write it again after the deletion.
        auto lock = store_->lock();
        auto found = store_->find(*fileName);
        if (!found) {
            return hr::kNotFound;
        }
        std::error_code ec;
        if (!std::filesystem::remove(store_->hostOf(*found), ec)) {
            // remove also returns false without an error when the file was already gone, which is
            // reported as not found.
            return ec ? detail::fromError(ec) : hr::kNotFound;
        }
        return com::hr::kOk;
    }
    HResult newWorkItem(const char16_t* name, Task** task) override {
        if (HResult r = enter("newWorkItem", task); com::failed(r)) {
            return r;
        }
        auto fileName = detail::fileNameOf(name);
        if (!fileName) {
            return hr::kInvalidName;
        }
        if (store_->find(*fileName)) {
            return hr::kNameExists;
        }
        // The new task starts from the defaults of WorkItem: normal priority, a 72 hour limit, no
        // triggers and no program. startRun refuses a saved work item until it has an application
        // name.
        return com::hand(detail::makeTask(store_, *fileName, detail::WorkItem{}), task);
    }

  private:
    std::shared_ptr<const Store> store_;
};

}  // namespace

HResult connect(const Service& service, com::Ptr<Scheduler>& scheduler) {
    // Emptied first, so that after a failure the caller doesn't go on holding an earlier
    // connection.
    scheduler.reset();
    if (HResult r = detail::fault("connect"); com::failed(r)) {
        return r;
    }
    // Only an empty path counts as not installed. A folder that doesn't exist yet is accepted:
    // Store::list treats it as having no work items and Store::lock creates it.
    if (service.tasksFolder.empty()) {
        return hr::kServiceNotInstalled;
    }
    scheduler = com::make<SchedulerObject>(std::make_shared<const Store>(service));
    return com::hr::kOk;
}

HResult connectLocal(com::Ptr<Scheduler>& scheduler) {
    scheduler.reset();
    Service service;
    try {
        const auto& machine = machine::current();
        // tasksPath is the folder as the desktop system names it, tasksFolder the same folder on
        // the host. Files are opened through the second.
        service.tasksPath = machine.knownFolder(machine::KnownFolder::Windows) + "\\Tasks";
        auto folder = machine.toHost(service.tasksPath);
        if (!folder) {
            return hr::kServiceNotInstalled;
        }
        service.tasksFolder = *folder;
        service.computerName = machine.computerName();
    } catch (const machine::MachineError&) {
        return hr::kServiceNotRunning;
    }
    // Asks for the current machine at each call rather than keeping a reference to it. A
    // MachineError becomes an empty result, which startProgram reports as a file that doesn't
    // exist, so no exception passes through a run.
    service.toHost = [](std::string_view path) -> std::optional<std::filesystem::path> {
        try {
            return machine::current().toHost(path);
        } catch (const machine::MachineError&) {
            return std::nullopt;
        }
    };
    return connect(service, scheduler);
}

std::optional<clock::LocalTime> nextTriggerStart(const TriggerRecord& trigger,
                                                 const clock::LocalTime& from) {
    return detail::nextStart(trigger, from);
}

std::string describe(const TriggerRecord& trigger) {
    return com::toUtf8(detail::describeTrigger(trigger));
}

bool isValidTrigger(const TriggerRecord& trigger) {
    return detail::validTrigger(trigger);
}

TriggerRecord newTriggerRecord(const clock::LocalTime& now) {
    return detail::newTrigger(now);
}

}  // namespace platform::sched
