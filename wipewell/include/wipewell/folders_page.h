// The Shred Folders page: folders collected by dropping or with the folder browser, the
// sub-folder options, and the folders shredded at once or turned into a scheduled task.
#pragma once

#include <string>
#include <vector>

#include "wipewell/path_list_page.h"

namespace wipewell {

// Dialog 106 as the program declares it.
platform::ui::DialogTemplate FoldersPageTemplate();

// The system's folder browser, file-system folders only. True with the chosen path in
// `path`; a cancelled browser empties `path` and gives false.
bool BrowseForFolder(std::string& path, const std::string& title, platform::ui::Window* owner,
                     const std::string& root = {}, const std::string& initial = {});

class CMyPropertyPage3 : public CPathListPage {
  public:
    explicit CMyPropertyPage3(CShredderApp& app);

    int m_nFolderOption = 0;
    int m_nRemoveOption = 0;

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;

  private:
    void OnDropFiles(const std::vector<std::string>& dropped);
    void OnBrowse();
    void OnSubFolderOptions();
    void OnShredNow();
    void OnSchedule();
};

}  // namespace wipewell
