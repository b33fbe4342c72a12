// A work item's properties through the handler the process registers: what the handler is
// shown, what the work item keeps of its answer, and what it refuses, with no window code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_string.h"
#include "platform/sched.h"
#include "platform/sched_properties.h"
#include "sched_fixture.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace fs = std::filesystem;

namespace {

class SchedPropertiesTest : public TempSchedulerTest {
  protected:
    // A saved work item with two triggers, each bound to a trigger object.
    com::Ptr<sched::Task> nightly() {
        auto task = nightlyWith({dailyAt(14, 0), dailyAt(15, 0)});
        EXPECT_EQ(task->trigger(0, first_.put()), com::hr::kOk);
        EXPECT_EQ(task->trigger(1, second_.put()), com::hr::kOk);
        EXPECT_EQ(save(task), com::hr::kOk);
        return task;
    }
    // The handler answers what `make` makes of the values it is shown.
    void answer(std::function<std::optional<sched::SheetValues>(sched::SheetValues)> make) {
        sched::setPropertiesHandler([this, make](const sched::SheetRequest& request) {
            requests_.push_back(request);
            return make(request.values);
        });
    }

    com::Ptr<sched::TaskTrigger> first_;
    com::Ptr<sched::TaskTrigger> second_;
    std::vector<sched::SheetRequest> requests_;
};

TEST_F(SchedPropertiesTest, TheHandlerIsShownTheWorkItemAndOkKeepsAndSavesItsAnswer) {
    auto task = nightly();
    answer([](sched::SheetValues values) {
        values.comment = "changed";
        values.enabled = true;
        values.flags = sched::task_flag::kDeleteWhenDone;
        values.triggers = {dailyAt(9, 0)};  // the first changed, the second deleted
        return values;
    });
    ASSERT_EQ(task->edit(0x0000002A00000007u), com::hr::kOk);

    ASSERT_EQ(requests_.size(), 1u);
    const sched::SheetRequest& shown = requests_[0];
    EXPECT_EQ(shown.owner, 0x0000002A00000007u);  // handed on as it came
    EXPECT_EQ(shown.name, "Nightly");
    EXPECT_EQ(shown.creator, "Quorvane Grellon");
    EXPECT_EQ(shown.values.applicationName, "C:\\Program Files\\Quorvane\\wipewell.exe");
    EXPECT_EQ(shown.values.comment, "first line\r\nsecond line");
    EXPECT_FALSE(shown.values.enabled);
    // The disabled flag is `enabled`.
    EXPECT_EQ(shown.values.flags, sched::task_flag::kStartOnlyIfIdle);
    EXPECT_EQ(shown.values.triggers,
              (std::vector<sched::TriggerRecord>{dailyAt(14, 0), dailyAt(15, 0)}));

    EXPECT_EQ(comment(task), u"changed");
    std::uint32_t flags = 0;
    task->flags(&flags);
    EXPECT_EQ(flags, sched::task_flag::kDeleteWhenDone);
    // The first trigger object follows its trigger; the deleted one's is told so.
    sched::TriggerRecord record;
    ASSERT_EQ(first_->read(&record), com::hr::kOk);
    EXPECT_EQ(record, dailyAt(9, 0));
    EXPECT_EQ(second_->read(&record), sched::hr::kTriggerNotFound);
    const std::string saved = readFile(nightlyFile());
    EXPECT_NE(saved.find("Comment=changed\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Flags=2\n"), std::string::npos) << saved;
    const std::size_t trigger = saved.find("\nTrigger=");
    ASSERT_NE(trigger, std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nTrigger=", trigger + 1), std::string::npos) << saved;
}

TEST_F(SchedPropertiesTest, CancelRefusedValuesAndAFailedSaveChangeNothing) {
    auto task = nightly();
    const std::string before = readFile(nightlyFile());
    struct Case {
        const char* what;
        std::function<std::optional<sched::SheetValues>(sched::SheetValues)> make;
        com::HResult result;
    };
    const Case cases[] = {
        {"cancel", [](sched::SheetValues) { return std::nullopt; }, com::hr::kOk},
        {"text too long",
         [](sched::SheetValues v) {
             v.comment = "changed";
             v.parameters = std::string(32768, 'x');
             return v;
         },
         com::hr::kInvalidArgument},
        {"text with a zero",
         [](sched::SheetValues v) {
             v.comment = std::string("a\0b", 3);
             return v;
         },
         com::hr::kInvalidArgument},
        {"the disabled flag beside enabled",
         [](sched::SheetValues v) {
             v.comment = "changed";
             v.flags |= sched::task_flag::kDisabled;
             return v;
         },
         com::hr::kInvalidArgument},
        {"a trigger the service refuses",
         [](sched::SheetValues v) {
             v.comment = "changed";
             v.triggers[0].data.setDaysInterval(0);
             return v;
         },
         com::hr::kInvalidArgument},
        {"too many triggers",
         [](sched::SheetValues v) {
             v.triggers.assign(sched::kMaxTriggers + 1, dailyAt(9, 0));
             return v;
         },
         com::hr::kInvalidArgument},
    };
    for (const Case& c : cases) {
        answer(c.make);
        EXPECT_EQ(task->edit(0), c.result) << c.what;
        EXPECT_EQ(readFile(nightlyFile()), before) << c.what;
        EXPECT_EQ(comment(task), u"first line\r\nsecond line") << c.what;
    }

    // A file that cannot be written: the save after OK fails, and the work item and its
    // triggers stay as they were.
    fs::remove(nightlyFile());
    fs::create_directories(nightlyFile());  // a folder in its place
    answer([](sched::SheetValues v) {
        v.comment = "lost?";
        v.triggers.pop_back();
        return v;
    });
    EXPECT_TRUE(com::failed(task->edit(0)));
    EXPECT_EQ(comment(task), u"first line\r\nsecond line");
    sched::TriggerRecord record;
    EXPECT_EQ(second_->read(&record), com::hr::kOk);
    EXPECT_EQ(record, dailyAt(15, 0));
}

TEST_F(SchedPropertiesTest, WithoutAHandlerTheServiceShowsNothing) {
    auto task = nightly();
    const std::string before = readFile(nightlyFile());
    EXPECT_EQ(task->edit(0), com::hr::kNotImplemented);
    // A handler set and taken back again leaves none either.
    answer([](sched::SheetValues v) { return v; });
    sched::setPropertiesHandler(nullptr);
    EXPECT_EQ(task->edit(0), com::hr::kNotImplemented);
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(readFile(nightlyFile()), before);
}

}  // namespace
