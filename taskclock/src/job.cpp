// Job: one work item of the service.
#include "classes.h"
#include "members.h"

namespace taskclock {

namespace {

using namespace members;
namespace id = dispid::job;

// Maps a client's late-bound calls to the dual interface's functions. A property that can be read
// and written has two rows with the same id and name, told apart by the kind, while ExitCode,
// Status, LastRunTime, NextRunTime, FileName, Name and Triggers have a get row alone. The type in
// each property row picks the conversion to or from a variant, so it must match the function's
// signature. Edit and Save take arguments of their own and therefore unpack them in a lambda.
const com::Member<Job> kMembers[] = {
    {id::kApplicationName, u"ApplicationName", kGet,
     PropertyGet<Job, com::BStr, &Job::get_ApplicationName>},
    {id::kApplicationName, u"ApplicationName", kPut,
     PropertyPut<Job, com::BStr, &Job::put_ApplicationName>},
    {id::kCommandLine, u"CommandLine", kGet, PropertyGet<Job, com::BStr, &Job::get_CommandLine>},
    {id::kCommandLine, u"CommandLine", kPut, PropertyPut<Job, com::BStr, &Job::put_CommandLine>},
    {id::kComment, u"Comment", kGet, PropertyGet<Job, com::BStr, &Job::get_Comment>},
    {id::kComment, u"Comment", kPut, PropertyPut<Job, com::BStr, &Job::put_Comment>},
    {id::kCreator, u"Creator", kGet, PropertyGet<Job, com::BStr, &Job::get_Creator>},
    {id::kCreator, u"Creator", kPut, PropertyPut<Job, com::BStr, &Job::put_Creator>},
    {id::kErrorRetryCount, u"ErrorRetryCount", kGet,
     PropertyGet<Job, std::int16_t, &Job::get_ErrorRetryCount>},
    {id::kErrorRetryCount, u"ErrorRetryCount", kPut,
     PropertyPut<Job, std::int16_t, &Job::put_ErrorRetryCount>},
    {id::kErrorRetryInterval, u"ErrorRetryInterval", kGet,
     PropertyGet<Job, std::int16_t, &Job::get_ErrorRetryInterval>},
    {id::kErrorRetryInterval, u"ErrorRetryInterval", kPut,
     PropertyPut<Job, std::int16_t, &Job::put_ErrorRetryInterval>},
    {id::kExitCode, u"ExitCode", kGet, PropertyGet<Job, std::int32_t, &Job::get_ExitCode>},
    {id::kFlags, u"Flags", kGet, PropertyGet<Job, saTaskFlags, &Job::get_Flags>},
    {id::kFlags, u"Flags", kPut, PropertyPut<Job, saTaskFlags, &Job::put_Flags>},
    {id::kIdleWait, u"IdleWait", kGet, PropertyGet<Job, std::int16_t, &Job::get_IdleWait>},
    {id::kIdleWait, u"IdleWait", kPut, PropertyPut<Job, std::int16_t, &Job::put_IdleWait>},
    {id::kMaxRunTime, u"MaxRunTime", kGet, PropertyGet<Job, std::int32_t, &Job::get_MaxRunTime>},
    {id::kMaxRunTime, u"MaxRunTime", kPut, PropertyPut<Job, std::int32_t, &Job::put_MaxRunTime>},
    {id::kPriority, u"Priority", kGet, PropertyGet<Job, std::int32_t, &Job::get_Priority>},
    {id::kPriority, u"Priority", kPut, PropertyPut<Job, std::int32_t, &Job::put_Priority>},
    {id::kStatus, u"Status", kGet, PropertyGet<Job, std::int32_t, &Job::get_Status>},
    {id::kEdit, u"Edit", kCall,
     [](Job& self, com::Arguments& args, com::Variant&) {
         com::Ptr<com::Dispatch> parent;
         if (HResult r = args.expect(1); com::failed(r)) {
             return r;
         }
         // The argument has to convert to an object even though Edit ignores it; a failed
         // conversion ends the call before the properties are shown.
         if (HResult r = args.toDispatch(0, parent); com::failed(r)) {
             return r;
         }
         return self.Edit(parent.get());
     }},
    {id::kRun, u"Run", kCall, members::Method<Job, &Job::Run>},
    {id::kTerminate, u"Terminate", kCall, members::Method<Job, &Job::Terminate>},
    {id::kLastRunTime, u"LastRunTime", kGet, PropertyGet<Job, double, &Job::get_LastRunTime>},
    {id::kNextRunTime, u"NextRunTime", kGet, PropertyGet<Job, double, &Job::get_NextRunTime>},
    {id::kFileName, u"FileName", kGet, PropertyGet<Job, com::BStr, &Job::get_FileName>},
    {id::kName, u"Name", kGet, PropertyGet<Job, com::BStr, &Job::get_Name>},
    {id::kSave, u"Save", kCall,
     [](Job& self, com::Arguments& args, com::Variant&) {
         com::AutoString fileName;
         if (HResult r = args.expect(0, 1); com::failed(r)) {
             return r;
         }
         // An omitted name leaves fileName empty, which Save reads as the work item's own file, so
         // calling Save without arguments and with an empty string come to the same thing.
         if (args.given(0)) {
             if (HResult r = args.toString(0, fileName); com::failed(r)) {
                 return r;
             }
         }
         return self.Save(fileName.get());
     }},
    {id::kShowProperties, u"ShowProperties", kCall, members::Method<Job, &Job::ShowProperties>},
    {id::kWorkingDirectory, u"WorkingDirectory", kGet,
     PropertyGet<Job, com::BStr, &Job::get_WorkingDirectory>},
    {id::kWorkingDirectory, u"WorkingDirectory", kPut,
     PropertyPut<Job, com::BStr, &Job::put_WorkingDirectory>},
    {id::kTriggers, u"Triggers", kGet, PropertyGet<Job, _Triggers*, &Job::get_Triggers>},
};

// Rejects a null out parameter. Callers run it before they write the default value and before they
// look up the work item, so a null pointer is reported even on a job that has no work item.
template <class T>
HResult CheckOut(T* out) {
    return out == nullptr ? com::hr::kInvalidPointer : com::hr::kOk;
}

}  // namespace

std::span<const com::Member<Job>> Job::members() {
    return kMembers;
}

// Each call builds a new Triggers collection instead of refilling the old one. Both members are
// set before the load starts, so when Init fails the job still has its work item and a collection,
// and the caller decides whether the failure matters: CreateTask gives up, Refresh carries on.
HResult Job::SetTask(com::Ptr<sched::Task> task) {
    task_ = std::move(task);
    triggers_ = com::make<Triggers>();
    // Passes the member, because the parameter was emptied by the move above.
    return triggers_->Init(task_);
}

// The pointer handed out is borrowed from task_, with no reference added for the caller. It is
// null, with kObjectNotSet returned, for a job that Refresh listed although its activation failed.
HResult Job::GetWorkItem(Item*& item) const {
    item = task_.get();
    return item == nullptr ? kObjectNotSet : com::hr::kOk;
}

// The service returns idle minutes and deadline together, so this can't go through Forward, which
// handles a single out value; the deadline is dropped. The unsigned minutes are reinterpreted as
// signed: 60 stays 60, but 40000 comes out as -25536.
HResult Job::get_IdleWait(std::int16_t* minutes) {
    if (HResult r = CheckOut(minutes); com::failed(r)) {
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
    return com::hr::kOk;
}

// Sets the idle minutes and keeps the work item's idle deadline.
HResult Job::put_IdleWait(std::int16_t minutes) {
    Item* item = nullptr;
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    // setIdleWait writes both values at once, so the current deadline has to be read first. If
    // that read fails, nothing is written.
    if (HResult r = item->idleWait(&idle, &deadline); com::failed(r)) {
        return r;
    }
    // The cast keeps the 16 bits without a range check, so -1 reaches the service as 65535.
    HResult r = item->setIdleWait(static_cast<std::uint16_t>(minutes), deadline);
    return com::failed(r) ? r : com::hr::kOk;
}

// Shows the work item's properties as ShowProperties does; the parent is not used.
HResult Job::Edit(com::Dispatch*) {
    return ShowProperties();
}

HResult Job::get_FileName(com::BStr* value) {
    if (HResult r = CheckOut(value); com::failed(r)) {
        return r;
    }
    *value = nullptr;
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    com::Ptr<sched::PersistFile> file;
    // The file name belongs to the work item's PersistFile interface, not to sched::Task, so the
    // work item is queried for it; the temporary Ptr is there to give the raw pointer a query
    // call.
    if (HResult r = com::Ptr<sched::Task>(item).query(file); com::failed(r)) {
        return r;
    }
    char16_t* text = nullptr;
    if (HResult r = file->currentFile(&text); com::failed(r)) {
        return r;
    }
    // The service allocated the text in task memory, so it is copied and freed here, and the
    // client receives an automation string of its own.
    return HandOut(TakeCoTaskString(text), value);
}

// Answers from name_ without touching the work item, so it also works for a job whose activation
// failed. Refresh sets that name, with the extension cut off.
HResult Job::get_Name(com::BStr* value) {
    if (HResult r = CheckOut(value); com::failed(r)) {
        return r;
    }
    return HandOut(com::AutoString(name_), value);
}

// Writes every trigger's cached record into the work item, then the work item to its file
// (an empty name) or to the file named.
HResult Job::Save(com::BStr fileName) {
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    // Edits to a trigger stay in its cached record until Update, so they have to reach the work
    // item before the file is written, or the file would hold the old triggers.
    if (triggers_) {
        for (const auto& trigger : triggers_->Items()) {
            // The first failure stops the save: triggers earlier in the list have already been
            // written to the work item, but the file is left as it was.
            if (HResult r = trigger->Update(); com::failed(r)) {
                return r;
            }
        }
    }
    com::Ptr<sched::PersistFile> file;
    if (HResult r = com::Ptr<sched::Task>(item).query(file); com::failed(r)) {
        return r;
    }
    // Null and an empty string both have length 0, and both become the null that stands for the
    // work item's own file. CreateTask relies on this when it passes null.
    bool own = com::stringLength(fileName) == 0;
    HResult r = file->save(own ? nullptr : fileName, false);
    return com::failed(r) ? r : com::hr::kOk;
}

// Hands out the job's one shared collection, so changes a client makes through it are the ones
// Save writes. The collection exists only once SetTask has run, and this getter doesn't go through
// GetWorkItem.
HResult Job::get_Triggers(_Triggers** triggers) {
    return com::hand(triggers_, triggers);
}

}  // namespace taskclock
