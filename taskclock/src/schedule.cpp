// Schedule: the connection to the service and the list of jobs.
#include <algorithm>

#include "classes.h"
#include "members.h"
#include "platform/text.h"

namespace taskclock {

namespace {

constexpr std::u16string_view kJobExtension = u".job";

const com::Member<Schedule> kMembers[] = {
    {dispid::schedule::createTask, u"CreateTask", members::call,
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
             result = members::toVariant(job);
         }
         return r;
     }},
    {dispid::schedule::newEnum, u"NewEnum", members::call, members::newEnum<Schedule>},
    {dispid::schedule::refresh, u"Refresh", members::call,
     members::method<Schedule, &Schedule::Refresh>},
    {dispid::schedule::deleteJob, u"Delete", members::call,
     members::indexedMethod<Schedule, &Schedule::Delete>},
    {dispid::schedule::job, u"Job", members::get,
     members::indexedGet<Schedule, _Job*, &Schedule::get_Job>},
    {dispid::schedule::targetComputer, u"TargetComputer", members::get,
     members::propertyGet<Schedule, com::BStr, &Schedule::get_TargetComputer>},
    {dispid::schedule::targetComputer, u"TargetComputer", members::put,
     members::propertyPut<Schedule, com::BStr, &Schedule::put_TargetComputer>},
    {dispid::schedule::count, u"Count", members::get,
     members::propertyGet<Schedule, std::int32_t, &Schedule::get_Count>},
};

}  // namespace

std::span<const com::Member<Schedule>> Schedule::members() {
    return kMembers;
}

Schedule::Entry* Schedule::at(std::int16_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > jobs_.size()) {
        return nullptr;
    }
    return &jobs_[static_cast<std::size_t>(index) - 1];
}

HResult Schedule::CreateTask(com::BStr name, _Job** result) {
    if (result == nullptr) {
        return com::hr::invalidPointer;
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
    if (HResult r = job->Save(nullptr); com::failed(r)) {
        return r;
    }
    jobs_.push_back(Entry{job, std::nullopt});
    return com::hand(job, result);
}

HResult Schedule::NewEnum(com::Variant* enumerator) {
    return members::handEnumerator<_Job>(
        jobs_, [](const Entry& entry) { return entry.job.get(); }, enumerator);
}

// Every failing step is skipped; the list ends up holding what could be listed, and the
// count is always the number of jobs in it.
HResult Schedule::Refresh() {
    jobs_.clear();
    com::Ptr<sched::WorkItemEnum> items;
    if (com::failed(service_->enumerate(items.put())) || !items) {
        return com::hr::ok;
    }
    for (;;) {
        char16_t** names = nullptr;
        std::uint32_t fetched = 0;
        if (items->next(1, &names, &fetched) != com::hr::ok) {
            com::taskFree(names);
            break;
        }
        if (names != nullptr && names[0] != nullptr) {
            com::AutoString fileName = TakeCoTaskString(names[0]);
            auto job = com::make<Job>();
            com::Ptr<sched::Task> task;
            if (com::succeeded(service_->activate(fileName.get(), task.put()))) {
                job->SetTask(task);
            }
            std::u16string_view file = fileName.view();
            std::u16string name(file.substr(
                0, file.size() >= kJobExtension.size() ? file.size() - kJobExtension.size() : 0));
            job->SetName(name);
            bool listed = std::any_of(jobs_.begin(), jobs_.end(), [&](const Entry& e) {
                return e.key && platform::text::equalNoCase(*e.key, name);
            });
            if (!listed) {
                jobs_.push_back(Entry{job, name});
            }
        }
        com::taskFree(names);
    }
    return com::hr::ok;
}

HResult Schedule::Delete(std::int16_t index) {
    Entry* entry = at(index);
    if (entry == nullptr) {
        return kSubscriptOutOfRange;
    }
    com::AutoString file(entry->job->name() + std::u16string(kJobExtension));
    if (HResult r = service_->deleteItem(file.get()); com::failed(r)) {
        return r;
    }
    jobs_.erase(jobs_.begin() + (index - 1));
    return com::hr::ok;
}

HResult Schedule::get_Job(std::int16_t index, _Job** job) {
    if (job == nullptr) {
        return com::hr::invalidPointer;
    }
    *job = nullptr;
    Entry* entry = at(index);
    if (entry == nullptr) {
        return kSubscriptOutOfRange;
    }
    return com::hand(entry->job, job);
}

HResult Schedule::get_TargetComputer(com::BStr* name) {
    if (name == nullptr) {
        return com::hr::invalidPointer;
    }
    *name = nullptr;
    char16_t* text = nullptr;
    if (HResult r = service_->targetComputer(&text); com::failed(r)) {
        return r;
    }
    return handOut(TakeCoTaskString(text), name);
}

HResult Schedule::put_TargetComputer(com::BStr name) {
    return service_->setTargetComputer(name);
}

HResult Schedule::get_Count(std::int32_t* count) {
    if (count == nullptr) {
        return com::hr::invalidPointer;
    }
    *count = static_cast<std::int32_t>(jobs_.size());
    return com::hr::ok;
}

com::AutoString TakeCoTaskString(char16_t* text) {
    com::AutoString copy(
        std::u16string_view(text == nullptr ? u"" : text, com::terminatedLength(text)));
    com::taskFree(text);
    return copy;
}

HResult handOut(com::AutoString text, com::BStr* out) {
    if (out == nullptr) {
        return com::hr::invalidPointer;
    }
    *out = text.release();
    return com::hr::ok;
}

HResult createSchedule(com::Ptr<sched::Scheduler> service, com::Ptr<_Schedule>& schedule) {
    schedule.reset();
    if (!service) {
        return com::hr::invalidPointer;
    }
    schedule = com::make<Schedule>(std::move(service));
    return com::hr::ok;
}

}  // namespace taskclock
