// The Wipe page: six kinds of browsing and usage traces, cleared at once for the kinds
// ticked.
#pragma once

#include "veilproxy/options_file.h"
#include "veilproxy/skin.h"
#include "veilproxy/surfer_page.h"

namespace veilproxy {

// Clears the kinds the options tick, in the order cookies, recent documents, temporary
// Internet files, history, recent Office documents, recycle bin. Every step runs whatever
// the others did; nothing is reported.
void ClearSelectedItems(const COptions& options);

// Empties the recycle folder of every fixed folder drive for the machine's user.
void EmptyRecycleBins();

class CWipePage : public CSurferPage {
  public:
    explicit CWipePage(COptions& options);

  protected:
    bool onInitDialog() override;

  private:
    void Relocalise() override;
    COptions& options_;
    CSkinButton clear_;
};

}  // namespace veilproxy
