// The start-up question about browsers that are present and do not point at the blocker.
#include "adsentry/app.h"
#include "adsentry/texts.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {

// The texts of masks 1 to 15 (bit 1 Internet Explorer, 2 Opera 6, 4 Opera 7, 8 Netscape).
constexpr LangText kQuestions[16] = {
    {"", ""},
    {"19000",
     "You have Internet Explorer browser installed,but you haven't configured the proxy "
     "settings\r\nDo you want to configure proxy settings now?"},
    {"19001",
     "You have Opera 6 browser  installed, but you haven't configured the proxy settings\r\n"
     "Do you want to configure proxy settings now?"},
    {"19004",
     "You have Internet Explorer and Opera 6 browsers installed, but you haven't configured "
     "the proxy settings for any of them"},
    {"19002",
     "You have Opera 7 browser installed, but you haven't configured the proxy settings"},
    {"19005",
     "You have Internet Explorer and Opera 7 browsers installed, but you haven't configured "
     "the proxy settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19007",
     "You have Opera 6 and Opera 7 browsers installed, but you haven't configured the proxy "
     "settings for any of them\r\nDo you want to configure proxy settings now?"},
    // No key of the language files words this mask; 19018 is the uninstall helper's message.
    {"19020",
     "You have Internet Explorer, Opera 6 and Opera 7 browsers installed, but you haven't "
     "configured the proxy settings for any of them\r\nDo you want to configure proxy settings "
     "now?"},
    {"19003",
     "You have netscape browser installed, but you haven't configured the proxy settings\r\n"
     "Do you want to configure proxy settings now?"},
    {"19006",
     "You have Internet Explorer and netscape browsers installed, but you haven't configured "
     "the proxy settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19008",
     "You have Opera 6 and netscape browsers installed, but you haven't configured the proxy "
     "settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19015",
     "You have Internet Explorer, Opera 6, and netscape installed, but you haven't configured "
     "the proxy settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19009",
     "You have Opera 7 and netscape browsers installed, but you haven't configured the proxy "
     "settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19016",
     "You have Internet Explorer, Opera 7, and netscape installed, but you haven't configured "
     "the proxy settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19010",
     "You have Opera 6, Opera 7 and netscape installed, but you haven't configured the proxy "
     "settings for any of them\r\nDo you want to configure proxy settings now?"},
    {"19011",
     "You have Internet Explorer, Opera 6, Opera 7 and netscape installed, but you haven't "
     "configured the proxy settings for any of them\r\nDo you want to configure proxy "
     "settings now?"},
};

}  // namespace

LangText StartupQuestionText(unsigned mask) {
    return mask < 16 ? kQuestions[mask] : LangText{};
}

void CAdsentryApp::AskAboutUnconfiguredBrowsers() {
    const BrowserProxyState& s = m_proxyState;
    unsigned mask = 0;
    if (!s.LanConfigured && !s.DialUpConfigured) {
        mask |= 1;
    }
    if (s.Opera6Present && !s.Opera6Configured) {
        mask |= 2;
    }
    if (s.Opera7Present && !s.Opera7Configured) {
        mask |= 4;
    }
    if (s.MozillaPresent && !s.NetscapeConfigured) {
        mask |= 8;
    }
    m_wizardMessage = "N";
    if (mask == 0) {
        m_wizardRequested = false;
        return;
    }
    const LangText question = StartupQuestionText(mask);
    const std::string text = GetLangString(question.key, question.text) +
                             GetLangString(texts::kQuestionNote.key, texts::kQuestionNote.text) +
                             GetLangString(texts::kQuestionChoice.key, texts::kQuestionChoice.text);
    const std::string title = GetLangString(texts::kProductTitle.key, texts::kProductTitle.text);
    if (ShowMessage(text, title, ui::mb::kYesNo | ui::mb::kIconInformation) == ui::id::kYes) {
        m_wizardRequested = true;
        return;
    }
    m_wizardRequested = false;
    ShowMessage(GetLangString(texts::kQuestionWarning.key, texts::kQuestionWarning.text), title,
                ui::mb::kOk | ui::mb::kIconWarning);
}

}  // namespace adsentry
