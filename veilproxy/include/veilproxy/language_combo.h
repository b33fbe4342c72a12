// The language box of the main dialog: every language file of the program's Language folder
// by name, with its flag when a bitmap of the same name lies beside it. Choosing one makes it
// the current language and re-localises every window of the program.
#pragma once

#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"
#include "veilproxy/surfer_context.h"

namespace veilproxy {

class CLanguageCombo : public platform::ui::ImageCombo {
  public:
    explicit CLanguageCombo(CSurferContext& context);
    // Lists the language files again and selects the current language.
    void Fill();
    // Selects the item of the current language, or the first when none has its name.
    void ShowCurrentLanguage();

  protected:
    void onAttach() override;

  private:
    void Chosen();
    CSurferContext& context_;
    platform::ui::ImageList images_{16, 16};
};

}  // namespace veilproxy
