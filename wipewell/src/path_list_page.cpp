#include "wipewell/path_list_page.h"

#include <algorithm>

#include "platform/fs.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

CPathListPage::CPathListPage(CShredderApp& app, ui::DialogTemplate dialogTemplate, unsigned listId,
                             ListTexts texts)
    : ui::PropertyPage(std::move(dialogTemplate)), app_(app), m_Texts(texts) {
    bindControl(listId, m_List);
    onCommand(listpage::kRemoveItem, [this] { OnRemoveItem(); });
    onCommand(listpage::kRemoveAll, [this] { OnRemoveAll(); });
}

void CPathListPage::SetUpList(std::string_view headingKey, std::string_view heading) {
    app_.ApplySkinTo(*this);
    const std::string text = app_.LangString(headingKey, heading);
    m_List.insertColumn(0, {text, 0, 0});
    m_List.setColumnWidth(0, m_List.stringWidth(text) + CAutoWidthListCtrl::kPadding);
}

void CPathListPage::UpdateScheduleButton() {
    if (app_.m_bSchedulerMissing) {
        enableItem(listpage::kSchedule, false);
    }
}

bool CPathListPage::IsListed(std::string_view text) const {
    return m_List.findItem(text) >= 0;
}

void CPathListPage::AddPath(const std::string& rowText, const std::string& path) {
    m_List.insertItem(m_List.itemCount(), rowText);
    m_Paths.push_back(path);
}

void CPathListPage::ClearList() {
    m_Paths.clear();
    m_List.deleteAllItems();
}

bool CPathListPage::FullPathOf(const std::string& path, std::string& full,
                               std::uint32_t& attributes) {
    if (!app_.GetCanonicalPath(path, full)) {
        return false;
    }
    return platform::fs::attributes(full, attributes) == platform::fs::Error::None;
}

int CPathListPage::Message(std::string_view key, std::string_view text, unsigned style,
                           std::string_view captionKey, std::string_view caption) {
    return app_.ShowMessageBox(
        app_.LangString(key, text), style, this,
        captionKey.empty() ? std::string() : app_.LangString(captionKey, caption));
}

void CPathListPage::ShredListed(const ShredJob& job) {
    // A job runs already (its progress dialog's Cancel enabled the sheet again).
    CShredderApp::JobScope scope(app_);
    if (!scope) {
        return;
    }
    if (m_Paths.empty()) {
        Message(job.emptyKey, job.empty, box::kIconError);
        return;
    }
    if (Message(job.askKey, job.ask, box::kIconError | box::kYesNo | box::kDefaultButton2, "9064",
                "WARNING!") != answer::kYes) {
        return;
    }
    app_.m_bCancel = false;
    // One job of the engine for the whole list: its settings are read once, now.
    Shredder engine = app_.StartJob();
    std::uint64_t total = 0;
    for (const std::string& path : m_Paths) {
        total += job.sizeOf(path);
    }
    app_.SetTotalRange(engine, total);
    const std::vector<std::string> entries = m_Paths;
    for (const std::string& entry : entries) {
        std::string full;
        std::uint32_t attributes = 0;
        if (!FullPathOf(entry, full, attributes)) {
            app_.ShowMessageBox(
                FillPlaceholders(app_.LangString("9034", "Error: Unable to access\n%s"),
                                 {{"%s", entry}}),
                box::kIconInformation | box::kOkCancel, this);
            break;
        }
        if (job.shred(engine, full, attributes) == ShredResult::Stop || app_.m_bCancel) {
            break;
        }
    }
    ClearList();
    enable(true);
    app_.CloseProgressDialog();
}

void CPathListPage::OnRemoveItem() {
    const int row = m_List.selectedItem();
    if (row < 0) {
        Message(m_Texts.noSelectionKey, m_Texts.noSelection, box::kIconError);
        return;
    }
    // The entry of the row: the rows and entries run in step, so the row's own entry goes
    // even when another entry has the same text.
    if (static_cast<std::size_t>(row) < m_Paths.size()) {
        m_Paths.erase(m_Paths.begin() + row);
    }
    m_List.deleteItem(row);
}

void CPathListPage::OnRemoveAll() {
    if (m_List.itemCount() == 0) {
        Message(m_Texts.emptyKey, m_Texts.empty, box::kIconError);
        return;
    }
    if (Message(m_Texts.askAllKey, m_Texts.askAll,
                box::kIconError | box::kYesNo | box::kDefaultButton2) == answer::kYes) {
        ClearList();
    }
}

}  // namespace wipewell
