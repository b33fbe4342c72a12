// Schedule: the connection to the service and the list of jobs.
#include <algorithm>

#include "classes.h"
#include "members.h"
#include "platform/text.h"

namespace taskclock {

namespace {

// Its length is what Refresh cuts from a file name to get the job's name, and Delete appends it
// again to address the file.
constexpr std::u16string_view kJobExtension = u".job";

// Rows that return a job or take a plain index use the shared templates; CreateTask has both a
// string argument and an object result, which none of them covers, so it has its own lambda.
const com::Member<Schedule> kMembers[] = {
    {dispid::schedule::kCreateTask, u"CreateTask", members::kCall,
     [](Schedule& self, com::Arguments& args, com::Variant& result) {
         com::AutoString name;
         if (HResult r = args.expect(1); com::failed(r)) {
             return r;
         }
         if (HResult r = args.toString(0, name); com::failed(r)) {
             return r;
         }
         _Job* job = nullptr;
         HResult r = self.CreateTask(name.get(), &job);
         if (com::succeeded(r)) {
             // ToVariant takes over the reference CreateTask handed out, so job must not be
             // released here as well.
             result = members::ToVariant(job);
         }
         return r;
     }},
    {dispid::schedule::kNewEnum, u"NewEnum", members::kCall, members::NewEnum<Schedule>},
    {dispid::schedule::kRefresh, u"Refresh", members::kCall,
     members::Method<Schedule, &Schedule::Refresh>},
    {dispid::schedule::kDeleteJob, u"Delete", members::kCall,
     members::IndexedMethod<Schedule, &Schedule::Delete>},
    {dispid::schedule::kJob, u"Job", members::kGet,
     members::IndexedGet<Schedule, _Job*, &Schedule::get_Job>},
    {dispid::schedule::kTargetComputer, u"TargetComputer", members::kGet,
     members::PropertyGet<Schedule, com::BStr, &Schedule::get_TargetComputer>},
    {dispid::schedule::kTargetComputer, u"TargetComputer", members::kPut,
     members::PropertyPut<Schedule, com::BStr, &Schedule::put_TargetComputer>},
    {dispid::schedule::kCount, u"Count", members::kGet,
     members::PropertyGet<Schedule, std::int32_t, &Schedule::get_Count>},
};

}  // namespace

std::span<const com::Member<Schedule>> Schedule::members() {
    return kMembers;
}

// The pointer goes into the vector's storage, so it is good only until jobs_ next changes. With
// three jobs, 1 gives the first and 3 the last, while 0, 4 and negative positions give null.
Schedule::Entry* Schedule::At(std::int16_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > jobs_.size()) {
        return nullptr;
    }
    return &jobs_[static_cast<std::size_t>(index) - 1];
}

// The work item is created, given its triggers and creator and saved before it joins the list, so
// a failure at any of these steps leaves jobs_ unchanged and the result null.
HResult Schedule::CreateTask(com::BStr name, _Job** result) {
    if (result == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *result = nullptr;
    auto job = com::make<Job>();
    com::Ptr<sched::Task> task;
    if (HResult r = service_->newWorkItem(name, task.put()); com::failed(r)) {
        return r;
    }
    if (HResult r = job->SetTask(task); com::failed(r)) {
        return r;
    }
    com::AutoString title(kTitle);
    if (HResult r = job->put_Creator(title.get()); com::failed(r)) {
        return r;
    }
    // A null name saves to the work item's own file.
    if (HResult r = job->Save(nullptr); com::failed(r)) {
        return r;
    }
    // The entry carries no key, as keys are for jobs found by Refresh. The next Refresh discards
    // it and lists the job again only if the service enumerates it.
    jobs_.push_back(Entry{job, std::nullopt});
    return com::hand(job, result);
}

// The enumerator gets its own list of the current jobs, so a later Refresh or Delete doesn't alter
// an enumeration already handed out.
HResult Schedule::NewEnum(com::Variant* enumerator) {
    return members::HandEnumerator<_Job>(
        jobs_, [](const Entry& entry) { return entry.job.get(); }, enumerator);
}

// Every failing step is skipped; the list ends up holding what could be listed, and the
// count is always the number of jobs in it.
HResult Schedule::Refresh() {
    // Clearing comes first, so if the enumeration can't be started the list is empty rather than
    // stale.
    jobs_.clear();
    com::Ptr<sched::WorkItemEnum> items;
    if (com::failed(service_->enumerate(items.put())) || !items) {
        return com::hr::kOk;
    }
    for (;;) {
        char16_t** names = nullptr;
        std::uint32_t fetched = 0;
        // Anything other than kOk ends the loop, including a success code that says no more items
        // are left.
        if (items->next(1, &names, &fetched) != com::hr::kOk) {
            com::taskFree(names);
            break;
        }
        if (names != nullptr && names[0] != nullptr) {
            // The name and the array holding it are separate allocations: this frees the name, and
            // the taskFree at the end of the pass frees the array.
            com::AutoString fileName = TakeCoTaskString(names[0]);
            auto job = com::make<Job>();
            com::Ptr<sched::Task> task;
            // If activation fails the job is still listed, without a work item; its forwarded
            // members then return kObjectNotSet.
            if (com::succeeded(service_->activate(fileName.get(), task.put()))) {
                job->SetTask(task);
            }
            std::u16string_view file = fileName.view();
            // Cuts the last four characters without comparing them: "Backup.job" becomes "Backup",
            // and a name shorter than four characters becomes empty.
            std::u16string name(file.substr(
                0, file.size() >= kJobExtension.size() ? file.size() - kJobExtension.size() : 0));
            job->SetName(name);
            // Names that differ only in case count as the same job, and the first one listed
            // stays.
            bool listed = std::any_of(jobs_.begin(), jobs_.end(), [&](const Entry& e) {
                return e.key && platform::text::equalNoCase(*e.key, name);
            });
            if (!listed) {
                jobs_.push_back(Entry{job, name});
            }
        }
        com::taskFree(names);
    }
    return com::hr::kOk;
}

HResult Schedule::Delete(std::int16_t index) {
    Entry* entry = At(index);
    if (entry == nullptr) {
        return kSubscriptOutOfRange;
    }
    com::AutoString file(entry->job->Name() + std::u16string(kJobExtension));
    // The service deletes first, so a refusal leaves the list as it was.
    if (HResult r = service_->deleteItem(file.get()); com::failed(r)) {
        return r;
    }
    // Later jobs move down one position: after deleting 2 of 3, the former third job is at 2. A
    // client deleting several by index should go from the highest down.
    jobs_.erase(jobs_.begin() + (index - 1));
    return com::hr::kOk;
}

HResult Schedule::get_Job(std::int16_t index, _Job** job) {
    if (job == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *job = nullptr;
    Entry* entry = At(index);
    if (entry == nullptr) {
        return kSubscriptOutOfRange;
    }
    return com::hand(entry->job, job);
}

HResult Schedule::get_TargetComputer(com::BStr* name) {
    if (name == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *name = nullptr;
    char16_t* text = nullptr;
    if (HResult r = service_->targetComputer(&text); com::failed(r)) {
        return r;
    }
    return HandOut(TakeCoTaskString(text), name);
}

// Only the service is redirected. The jobs already listed stay until Refresh is called.
HResult Schedule::put_TargetComputer(com::BStr name) {
    return service_->setTargetComputer(name);
}

// Counts the list held here without asking the service, so it is 0 on a new Schedule until Refresh
// or CreateTask fills it.
HResult Schedule::get_Count(std::int32_t* count) {
    if (count == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *count = static_cast<std::int32_t>(jobs_.size());
    return com::hr::kOk;
}

// Takes ownership of the text, which the caller must not use or free afterwards. The copy has to
// be made before the task memory is freed.
com::AutoString TakeCoTaskString(char16_t* text) {
    com::AutoString copy(
        std::u16string_view(text == nullptr ? u"" : text, com::terminatedLength(text)));
    com::taskFree(text);
    return copy;
}

// release gives up ownership, so the string now belongs to whoever receives out.
HResult HandOut(com::AutoString text, com::BStr* out) {
    if (out == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *out = text.release();
    return com::hr::kOk;
}

// The out pointer is reset first, so a missing service leaves it empty. No service call is made
// here and no jobs are loaded.
HResult CreateSchedule(com::Ptr<sched::Scheduler> service, com::Ptr<_Schedule>& schedule) {
    schedule.reset();
    if (!service) {
        return com::hr::kInvalidPointer;
    }
    schedule = com::make<Schedule>(std::move(service));
    return com::hr::kOk;
}

}  // namespace taskclock
