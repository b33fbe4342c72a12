#include "wipewell/scheduler_page.h"

#include <optional>

#include "platform/fs.h"
#include "platform/skin.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace com = platform::com;
namespace ui = platform::ui;

ui::DialogTemplate SchedulerPageTemplate() {
    ui::DialogTemplate t;
    t.id = 109;
    t.caption = "Scheduler";
    t.size = {380, 290};
    t.style = ui::style::kChild | ui::style::kCaption;
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::ListView, CMyPropertyPage6::kTaskList, "",
                            {18, 24, 250, 272})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways |
                       ui::style::kTabStop),
        {ui::ControlKind::Button, CMyPropertyPage6::kProperties, "Task &Properties",
         {260, 24, 362, 46}},
        {ui::ControlKind::Button, CMyPropertyPage6::kRunNow, "&Run Now", {260, 54, 362, 76}},
        {ui::ControlKind::Button, CMyPropertyPage6::kDeleteTask, "&Delete Task",
         {260, 84, 362, 106}},
        {ui::ControlKind::Button, CMyPropertyPage6::kDeleteAll, "Delete &All",
         {260, 114, 362, 136}},
        {ui::ControlKind::Button, CMyPropertyPage6::kViewLog, "&View Log", {260, 144, 362, 166}},
        // Last, so that it lies below the controls it frames.
        {ui::ControlKind::GroupBox, CMyPropertyPage6::kGroup, "Scheduler", {8, 6, 372, 282}},
    };
    return t;
}

CMyPropertyPage6::CMyPropertyPage6(CShredderApp& app)
    : ui::PropertyPage(SchedulerPageTemplate()), app_(app) {
    bindControl(kTaskList, m_TaskList);
    onCommand(kProperties, [this] { OnTaskProperties(); });
    onCommand(kRunNow, [this] { OnRunNow(); });
    onCommand(kDeleteTask, [this] { OnDeleteTask(); });
    onCommand(kDeleteAll, [this] { OnDeleteAll(); });
    onCommand(kViewLog, [this] { OnViewLog(); });
}

bool CMyPropertyPage6::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->ApplySkin(handle());
    }
    const std::string heading = app_.LangString("9508", "Task Name");
    m_TaskList.insertColumn(0, {heading, 100});
    m_nTaskColumnWidth = m_TaskList.stringWidth(heading) + 15;
    return true;
}

bool CMyPropertyPage6::onSetActive() {
    if (app_.m_bSchedulerMissing) {
        enable(false);
        for (ui::Window* child : children()) {
            child->enable(false);
        }
    } else {
        RefreshTaskList();
    }
    app_.SetLangControlText("9501", kGroup, "Scheduler", this);
    app_.SetLangControlText("9502", 1041, "Scheduled Tasks", this);
    app_.SetLangControlText("9503", kProperties, "Task &Properties", this);
    app_.SetLangControlText("9504", kRunNow, "&Run Now", this);
    app_.SetLangControlText("9505", kDeleteTask, "&Delete Task", this);
    app_.SetLangControlText("9506", kDeleteAll, "Delete &All", this);
    app_.SetLangControlText("9507", kViewLog, "&View Log", this);
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage6::RefreshTaskList() {
    m_TaskList.deleteAllItems();
    m_TaskIndexMap.clear();
    if (!app_.m_pScheduleDriver || !app_.m_pJobDriver) {
        return;
    }
    try {
        const CScheduleDriver& schedule = *app_.m_pScheduleDriver;
        schedule.Refresh();
        for (std::int32_t i = 1; i <= schedule.Count() && i <= INT16_MAX; ++i) {
            app_.m_pJobDriver->attach(schedule.Job(static_cast<std::int16_t>(i)));
            if (app_.m_pJobDriver->GetCreator() != kCreatorMark) {
                continue;
            }
            const std::string name = app_.m_pJobDriver->GetName();
            m_TaskIndexMap.push_back(static_cast<std::int16_t>(i));
            m_TaskList.insertItem(m_TaskList.itemCount(), name);
            m_nTaskColumnWidth = std::max(m_nTaskColumnWidth, m_TaskList.stringWidth(name));
        }
    } catch (const com::DispatchError& e) {
        ReportAutomationError(e, this, app_.m_szTitle);
    }
    m_TaskList.setColumnWidth(0, m_nTaskColumnWidth + 15);
}

std::optional<std::int16_t> CMyPropertyPage6::SelectedTask() {
    const int row = m_TaskList.selectedItem();
    if (row < 0 || row >= static_cast<int>(m_TaskIndexMap.size())) {
        app_.ShowMessageBox(app_.LangString("9028",
                                            "There isn't any selected tasks. Please, Select a "
                                            "task first."),
                            box::kIconError, this);
        return std::nullopt;
    }
    return m_TaskIndexMap[static_cast<std::size_t>(row)];
}

void CMyPropertyPage6::OnTaskProperties() {
    WithSelectedJob([](const CJobDriver& job) { job.ShowProperties(); });
}

void CMyPropertyPage6::OnRunNow() {
    WithSelectedJob([](const CJobDriver& job) { job.Run(); });
}

void CMyPropertyPage6::WithSelectedJob(const std::function<void(const CJobDriver&)>& command) {
    const auto task = SelectedTask();
    if (!task || !app_.m_pScheduleDriver) {
        return;
    }
    try {
        app_.m_pJobDriver->attach(app_.m_pScheduleDriver->Job(*task));
        command(*app_.m_pJobDriver);
    } catch (const com::DispatchError& e) {
        ReportAutomationError(e, this, app_.m_szTitle);
    }
}

void CMyPropertyPage6::OnDeleteTask() {
    const auto task = SelectedTask();
    if (!task || !app_.m_pScheduleDriver) {
        return;
    }
    try {
        app_.m_pJobDriver->release();
        app_.m_pScheduleDriver->Delete(*task);
    } catch (const com::DispatchError& e) {
        ReportAutomationError(e, this, app_.m_szTitle);
    }
    RefreshTaskList();
}

void CMyPropertyPage6::OnDeleteAll() {
    if (!app_.m_pScheduleDriver) {
        return;
    }
    if (app_.ShowMessageBox(app_.LangString("9029",
                                          "Are you sure you want to delete all scheduled "
                                          "tasks?"),
                           box::kIconError | box::kYesNo | box::kDefaultButton2, this,
                           app_.LangString("9064", "WARNING!")) != answer::kYes) {
        return;
    }
    try {
        app_.m_pJobDriver->release();
        // Highest index first, so the lower indexes stay valid.
        for (auto it = m_TaskIndexMap.rbegin(); it != m_TaskIndexMap.rend(); ++it) {
            app_.m_pScheduleDriver->Delete(*it);
        }
        app_.m_pScheduleDriver->Refresh();
    } catch (const com::DispatchError& e) {
        ReportAutomationError(e, this, app_.m_szTitle);
        RefreshTaskList();  // lists what is left
        return;
    }
    m_TaskList.deleteAllItems();
    m_TaskIndexMap.clear();
}

void CMyPropertyPage6::OnViewLog() {
    std::uint32_t bits = 0;
    if (platform::fs::attributes(app_.m_szAppPath + "\\log.txt", bits) !=
        platform::fs::Error::None) {
        app_.ShowMessageBox(app_.LangString("9086", "Log file doesn't exist."), box::kIconError, this);
        return;
    }
    ui::ShellRequest request;
    request.owner = handle();
    request.verb = "open";
    request.file = "log.txt";
    request.folder = app_.m_szAppPath;
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

}  // namespace wipewell
