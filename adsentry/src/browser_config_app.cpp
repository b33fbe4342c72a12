#include "adsentry/browser_config_app.h"

#include <algorithm>
#include <vector>

#include "platform/registry.h"
#include "platform/ui/message_box.h"

namespace adsentry {

namespace reg = platform::registry;

void CProxyConfigApp::ShowProxyError(std::string_view key, std::string_view defaultText) {
    ShowProxyError(GetLangString(key, defaultText));
}

void CProxyConfigApp::ShowProxyError(const std::string& text) {
    ShowMessage(text, ProxyErrorTitle(), platform::ui::mb::kOk | platform::ui::mb::kIconError);
}

bool WriteConfiguredFlag(std::string_view valueName, int value, int& flag) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    if (!key || key.setDword(valueName, static_cast<std::uint32_t>(value)) != reg::Status::Success) {
        return false;
    }
    flag = value;
    return true;
}

std::string FillMessage(std::string_view text, std::initializer_list<Placeholder> values) {
    struct Hit {
        std::size_t at;
        const Placeholder* placeholder;
    };
    std::vector<Hit> hits;
    for (const Placeholder& p : values) {
        const std::size_t at = text.find(p.name);
        if (at == std::string_view::npos) {
            continue;
        }
        const bool overlaps = std::any_of(hits.begin(), hits.end(), [&](const Hit& h) {
            return at < h.at + h.placeholder->name.size() && h.at < at + p.name.size();
        });
        if (!overlaps) {
            hits.push_back({at, &p});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
    std::string out;
    std::size_t from = 0;
    for (const Hit& h : hits) {
        out.append(text.substr(from, h.at - from));
        out.append(h.placeholder->value);
        from = h.at + h.placeholder->name.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace adsentry
