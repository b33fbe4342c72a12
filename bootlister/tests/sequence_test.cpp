// Random sequences of marks, applies, resets, relistings and profiles, some applies with
// failing registry, file and shortcut writes: no entry the user did not remove is ever
// gone from both its source and SaveProf.pro.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "bootlister/startup_list.h"
#include "fixture.h"
#include "platform/atomic_file.h"
#include "platform/fs.h"

namespace bootlister {
namespace {

namespace reg = platform::registry;
namespace fs = platform::fs;
using testing::Machine;

// An entry by the place it starts from: its source, its name and its command.
using Place = std::tuple<int, std::string, std::string>;

Place PlaceOf(Sources& sources, const StartupEntry& e) {
    std::optional<Source> source = sources.RecogniseSource(e);
    return {source ? static_cast<int>(*source) : -1, e.TaskName, e.Location};
}

std::set<Place> OnTheSystem(const LanguagePack& language) {
    StartupList fresh(language);
    fresh.ListAllSources();
    std::set<Place> places;
    for (const StartupEntry& e : fresh.Rows()) {
        places.insert(PlaceOf(fresh.GetSources(), e));
    }
    return places;
}

// Makes some of the writes of one Apply fail.
class Faults {
  public:
    explicit Faults(std::mt19937& random) : random_(random) {
        reg::current().setFault([this](const reg::FaultQuery& q) {
            const bool change = q.operation == reg::Operation::SetValue ||
                                q.operation == reg::Operation::DeleteValue;
            return change && Fail() ? reg::Status::AccessDenied : reg::Status::Success;
        });
        platform::setReplaceFault([this](const std::filesystem::path&) {
            return Fail() ? std::make_error_code(std::errc::io_error) : std::error_code();
        });
    }
    ~Faults() {
        reg::current().setFault(nullptr);
        platform::setReplaceFault(nullptr);
    }
    fs::ScopedFault files{[this](fs::Operation op, std::string_view) {
        return op == fs::Operation::Delete && Fail() ? fs::Error::AccessDenied : fs::Error::None;
    }};

  private:
    bool Fail() { return std::uniform_int_distribution<int>(0, 2)(random_) == 0; }
    std::mt19937& random_;
};

TEST(Sequences, NoEntryIsEverLost) {
    const char* addTo[] = {"Registry(User Run)", "Registry(Machine Run)", "StartUp (Current User)",
                           "StartUp (All Users)"};
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Machine m;
        m.PlantNineSources();
        StartupList list(m.Language());
        list.ListAllSources();
        std::mt19937 random(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const std::string profile = "C:\\profile.pro";
        int added = 0;
        int applies = 0;

        for (int step = 0; step < 60; ++step) {
            const int op = pick(20);
            const std::size_t rows = list.Rows().size();
            if (op < 7 && rows > 0) {
                list.ToggleStatus(static_cast<std::size_t>(pick(static_cast<int>(rows))));
            } else if (op < 9 && rows > 0) {
                list.MarkRemove(static_cast<std::size_t>(pick(static_cast<int>(rows))));
            } else if (op < 11) {
                const std::string n = std::to_string(++added);
                list.AddTask("Task" + n, addTo[pick(4)], "C:\\task" + n + ".exe");
            } else if (op < 12) {
                list.ResetAll();
            } else if (op < 13) {
                list.ListAllSources();
            } else if (op < 14) {
                list.SaveToProfile(profile);
            } else if (op < 15) {
                list.LoadFromProfile(profile);
            } else {
                const std::set<Place> before = OnTheSystem(m.Language());
                std::set<Place> removed;
                const StatusTexts texts = StatusTexts::Load(m.Language());
                for (const StartupEntry& row : list.Rows()) {
                    if (row.Status == texts.Remove) {
                        removed.insert(PlaceOf(list.GetSources(), row));
                    }
                }
                {
                    std::optional<Faults> faults;
                    if (op >= 18) {
                        faults.emplace(random);
                    }
                    list.ApplyNow();
                }
                ++applies;
                const std::set<Place> after = OnTheSystem(m.Language());
                for (const Place& p : before) {
                    if (!removed.count(p)) {
                        EXPECT_TRUE(after.count(p)) << "lost at step " << step << ": "
                                                    << std::get<1>(p) << " -> " << std::get<2>(p);
                    }
                }
            }
        }
        EXPECT_GT(applies, 0);
    }
}

}  // namespace
}  // namespace bootlister
