// What the Shred Files and Shred Folders pages share: a list of paths collected by dropping
// or browsing, without duplicates, with Remove Item and Remove All, emptied after a job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/sheet.h"
#include "wipewell/listctrl.h"
#include "wipewell/shredder.h"

namespace wipewell {

class CShredderApp;

// The texts of one page's list messages: language key and English default.
struct ListTexts {
    std::string_view noSelectionKey, noSelection;
    std::string_view emptyKey, empty;
    std::string_view askAllKey, askAll;
};

class CPathListPage : public platform::ui::PropertyPage {
  public:
    // The paths in the order they were added, one per row.
    const std::vector<std::string>& Paths() const { return m_Paths; }
    CAutoWidthListCtrl& List() { return m_List; }

  protected:
    CPathListPage(CShredderApp& app, platform::ui::DialogTemplate dialogTemplate, unsigned listId,
                  ListTexts texts);

    // Whether a row already shows that text (letter case ignored).
    bool IsListed(std::string_view text) const;
    // Appends a row showing `rowText` and the entry `path`.
    void AddPath(const std::string& rowText, const std::string& path);
    void ClearList();
    // The column and the skin of the page's creation; `headingKey` names the column.
    void SetUpList(std::string_view headingKey, std::string_view heading);
    // Disables the Schedule button when the scheduler library is missing.
    void UpdateScheduleButton();
    // The full path of a path the user gave, or nothing when it cannot be read.
    bool FullPathOf(const std::string& path, std::string& full, std::uint32_t& attributes);
    int Message(std::string_view key, std::string_view text, unsigned style,
                std::string_view captionKey = {}, std::string_view caption = {});

    // Shred Now of a list page: a job of every listed entry in order, after the question
    // `askKey`/`ask` ("WARNING!"). `sizeOf` sizes an entry for the Total bar; `shred` shreds
    // one by its full path and attributes: 0 go on, 1 stop, 2 unreachable (message 9034 ends
    // the job). The list is emptied afterwards, whatever the outcome.
    struct ShredJob {
        std::string_view emptyKey, empty, askKey, ask;
        std::function<std::uint64_t(const std::string&)> sizeOf;
        std::function<ShredResult(Shredder& engine, const std::string& full,
                                  std::uint32_t attributes)>
            shred;
    };
    void ShredListed(const ShredJob& job);

    CShredderApp& app_;

  private:
    void OnRemoveItem();
    void OnRemoveAll();

    CAutoWidthListCtrl m_List;
    std::vector<std::string> m_Paths;
    ListTexts m_Texts;
};

// Control identifiers both list pages share.
namespace listpage {
inline constexpr unsigned kBrowse = 1001;
inline constexpr unsigned kRemoveItem = 1002;
inline constexpr unsigned kShredNow = 1003;
inline constexpr unsigned kSchedule = 1004;
inline constexpr unsigned kRemoveAll = 1006;
inline constexpr unsigned kHint = 1041;
inline constexpr unsigned kGroup = 1043;
}  // namespace listpage

}  // namespace wipewell
