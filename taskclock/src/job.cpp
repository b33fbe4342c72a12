// Job: one work item of the service.
#include "classes.h"
#include "members.h"

namespace taskclock {

namespace {

using namespace members;
namespace id = dispid::job;

const com::Member<Job> kMembers[] = {
    {id::applicationName, u"ApplicationName", get,
     propertyGet<Job, com::BStr, &Job::get_ApplicationName>},
    {id::applicationName, u"ApplicationName", put,
     propertyPut<Job, com::BStr, &Job::put_ApplicationName>},
    {id::commandLine, u"CommandLine", get, propertyGet<Job, com::BStr, &Job::get_CommandLine>},
    {id::commandLine, u"CommandLine", put, propertyPut<Job, com::BStr, &Job::put_CommandLine>},
    {id::comment, u"Comment", get, propertyGet<Job, com::BStr, &Job::get_Comment>},
    {id::comment, u"Comment", put, propertyPut<Job, com::BStr, &Job::put_Comment>},
    {id::creator, u"Creator", get, propertyGet<Job, com::BStr, &Job::get_Creator>},
    {id::creator, u"Creator", put, propertyPut<Job, com::BStr, &Job::put_Creator>},
    {id::errorRetryCount, u"ErrorRetryCount", get,
     propertyGet<Job, std::int16_t, &Job::get_ErrorRetryCount>},
    {id::errorRetryCount, u"ErrorRetryCount", put,
     propertyPut<Job, std::int16_t, &Job::put_ErrorRetryCount>},
    {id::errorRetryInterval, u"ErrorRetryInterval", get,
     propertyGet<Job, std::int16_t, &Job::get_ErrorRetryInterval>},
    {id::errorRetryInterval, u"ErrorRetryInterval", put,
     propertyPut<Job, std::int16_t, &Job::put_ErrorRetryInterval>},
    {id::exitCode, u"ExitCode", get, propertyGet<Job, std::int32_t, &Job::get_ExitCode>},
    {id::flags, u"Flags", get, propertyGet<Job, saTaskFlags, &Job::get_Flags>},
    {id::flags, u"Flags", put, propertyPut<Job, saTaskFlags, &Job::put_Flags>},
    {id::idleWait, u"IdleWait", get, propertyGet<Job, std::int16_t, &Job::get_IdleWait>},
    {id::idleWait, u"IdleWait", put, propertyPut<Job, std::int16_t, &Job::put_IdleWait>},
    {id::maxRunTime, u"MaxRunTime", get, propertyGet<Job, std::int32_t, &Job::get_MaxRunTime>},
    {id::maxRunTime, u"MaxRunTime", put, propertyPut<Job, std::int32_t, &Job::put_MaxRunTime>},
    {id::priority, u"Priority", get, propertyGet<Job, std::int32_t, &Job::get_Priority>},
    {id::priority, u"Priority", put, propertyPut<Job, std::int32_t, &Job::put_Priority>},
    {id::status, u"Status", get, propertyGet<Job, std::int32_t, &Job::get_Status>},
    {id::edit, u"Edit", call,
     [](Job& self, com::Arguments& args, com::Variant&) {
         com::Ptr<com::Dispatch> parent;
         if (HResult r = args.expect(1); com::failed(r)) {
             return r;
         }
         if (HResult r = args.toDispatch(0, parent); com::failed(r)) {
             return r;
         }
         return self.Edit(parent.get());
     }},
    {id::run, u"Run", call, members::method<Job, &Job::Run>},
    {id::terminate, u"Terminate", call, members::method<Job, &Job::Terminate>},
    {id::lastRunTime, u"LastRunTime", get, propertyGet<Job, double, &Job::get_LastRunTime>},
    {id::nextRunTime, u"NextRunTime", get, propertyGet<Job, double, &Job::get_NextRunTime>},
    {id::fileName, u"FileName", get, propertyGet<Job, com::BStr, &Job::get_FileName>},
    {id::name, u"Name", get, propertyGet<Job, com::BStr, &Job::get_Name>},
    {id::save, u"Save", call,
     [](Job& self, com::Arguments& args, com::Variant&) {
         com::AutoString fileName;
         if (HResult r = args.expect(0, 1); com::failed(r)) {
             return r;
         }
         if (args.given(0)) {
             if (HResult r = args.toString(0, fileName); com::failed(r)) {
                 return r;
             }
         }
         return self.Save(fileName.get());
     }},
    {id::showProperties, u"ShowProperties", call, members::method<Job, &Job::ShowProperties>},
    {id::workingDirectory, u"WorkingDirectory", get,
     propertyGet<Job, com::BStr, &Job::get_WorkingDirectory>},
    {id::workingDirectory, u"WorkingDirectory", put,
     propertyPut<Job, com::BStr, &Job::put_WorkingDirectory>},
    {id::triggers, u"Triggers", get, propertyGet<Job, _Triggers*, &Job::get_Triggers>},
};

template <class T>
HResult checkOut(T* out) {
    return out == nullptr ? com::hr::invalidPointer : com::hr::ok;
}

}  // namespace

std::span<const com::Member<Job>> Job::members() {
    return kMembers;
}

HResult Job::SetTask(com::Ptr<sched::Task> task) {
    task_ = std::move(task);
    triggers_ = com::make<Triggers>();
    return triggers_->Init(task_);
}

HResult Job::GetWorkItem(Item*& item) const {
    item = task_.get();
    return item == nullptr ? kObjectNotSet : com::hr::ok;
}

HResult Job::get_IdleWait(std::int16_t* minutes) {
    if (HResult r = checkOut(minutes); com::failed(r)) {
        return r;
    }
    *minutes = 0;
    Item* item = nullptr;
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    if (HResult r = item->idleWait(&idle, &deadline); com::failed(r)) {
        return r;
    }
    *minutes = static_cast<std::int16_t>(idle);
    return com::hr::ok;
}

// Sets the idle minutes and keeps the work item's idle deadline.
HResult Job::put_IdleWait(std::int16_t minutes) {
    Item* item = nullptr;
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    if (HResult r = item->idleWait(&idle, &deadline); com::failed(r)) {
        return r;
    }
    HResult r = item->setIdleWait(static_cast<std::uint16_t>(minutes), deadline);
    return com::failed(r) ? r : com::hr::ok;
}

// Shows the work item's properties as ShowProperties does; the parent is not used.
HResult Job::Edit(com::Dispatch*) {
    return ShowProperties();
}

HResult Job::get_FileName(com::BStr* value) {
    if (HResult r = checkOut(value); com::failed(r)) {
        return r;
    }
    *value = nullptr;
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    com::Ptr<sched::PersistFile> file;
    if (HResult r = com::Ptr<sched::Task>(item).query(file); com::failed(r)) {
        return r;
    }
    char16_t* text = nullptr;
    if (HResult r = file->currentFile(&text); com::failed(r)) {
        return r;
    }
    return handOut(TakeCoTaskString(text), value);
}

HResult Job::get_Name(com::BStr* value) {
    if (HResult r = checkOut(value); com::failed(r)) {
        return r;
    }
    return handOut(com::AutoString(name_), value);
}

// Writes every trigger's cached record into the work item, then the work item to its file
// (an empty name) or to the file named.
HResult Job::Save(com::BStr fileName) {
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    if (triggers_) {
        for (const auto& trigger : triggers_->items()) {
            if (HResult r = trigger->Update(); com::failed(r)) {
                return r;
            }
        }
    }
    com::Ptr<sched::PersistFile> file;
    if (HResult r = com::Ptr<sched::Task>(item).query(file); com::failed(r)) {
        return r;
    }
    bool own = com::stringLength(fileName) == 0;
    HResult r = file->save(own ? nullptr : fileName, false);
    return com::failed(r) ? r : com::hr::ok;
}

HResult Job::get_Triggers(_Triggers** triggers) {
    return com::hand(triggers_, triggers);
}

}  // namespace taskclock
