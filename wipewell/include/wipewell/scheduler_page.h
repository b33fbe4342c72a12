// The Scheduler page of the main sheet (dialog 109): the shredder's scheduled tasks (those
// whose creator is the shredder), with their properties, a run now, deletion of one or all,
// and the log of scheduled runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui_dialog.h"
#include "wipewell/listctrl.h"
#include "wipewell/scheduler_client.h"

namespace wipewell {

class CShredderApp;

platform::ui::DialogTemplate SchedulerPageTemplate();

class CMyPropertyPage6 : public platform::ui::PropertyPage {
  public:
    static constexpr unsigned kTaskList = 1011;
    static constexpr unsigned kProperties = 1036;
    static constexpr unsigned kRunNow = 1003;
    static constexpr unsigned kDeleteTask = 1002;
    static constexpr unsigned kDeleteAll = 1006;
    static constexpr unsigned kViewLog = 1038;
    static constexpr unsigned kGroup = 1043;

    explicit CMyPropertyPage6(CShredderApp& app);

    bool onSetActive() override;
    void RefreshTaskList();

    // For each listed row, the 1-based index of its task in the schedule's collection.
    std::vector<std::int16_t> m_TaskIndexMap;
    int m_nTaskColumnWidth = 0;
    CAutoWidthListCtrl m_TaskList;

  protected:
    bool onInitDialog() override;

  private:
    void OnTaskProperties();
    void OnRunNow();
    void OnDeleteTask();
    void OnDeleteAll();
    void OnViewLog();
    // Attaches the selected row's job and runs `command` on it.
    void WithSelectedJob(const std::function<void(const CJobDriver&)>& command);
    // The task index of the selected row; empty (after message 9028) when none is selected.
    std::optional<std::int16_t> SelectedTask();
    CShredderApp& app_;
};

}  // namespace wipewell
