// The Shred Files page: files collected by dropping or browsing, shredded at once with the
// chosen algorithm or turned into a scheduled task.
#pragma once

#include <string>
#include <vector>

#include "wipewell/path_list_page.h"

namespace wipewell {

// Dialog 105 as the program declares it.
platform::ui::DialogTemplate FilesPageTemplate();

class CMyPropertyPage2 : public CPathListPage {
  public:
    explicit CMyPropertyPage2(CShredderApp& app);

    // Adds files by the page's rule: the full path of each, unless already listed; a folder
    // is refused with a message when `refuseFolders` is set.
    void AddFiles(const std::vector<std::string>& paths, bool refuseFolders);

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;

  private:
    void OnBrowse();
    void OnShredNow();
    void OnSchedule();
};

}  // namespace wipewell
