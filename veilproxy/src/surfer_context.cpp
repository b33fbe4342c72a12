#include "veilproxy/surfer_context.h"

#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "veilproxy/text_table.h"

namespace veilproxy {

bool CSurferContext::SelectAnonymousHub() {
    return engine != nullptr && state->hub.Select(*engine, state->hubListFile);
}

void CSurferContext::ReportBrowserSettings(bool written, platform::ui::Window* owner) {
    if (written || browserSettingsFailureTold) {
        return;
    }
    browserSettingsFailureTold = true;
    platform::ui::messageBox(owner, Texts().Text(kBrowserSettingsFailedText), Texts().Text(1),
                             platform::ui::mb::kOk | platform::ui::mb::kIconWarning);
}

std::uint32_t CSurferContext::Now() const {
    if (state->now) {
        return state->now();
    }
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          platform::clock::now().time_since_epoch())
                                          .count());
}

std::string FormatListTime(std::uint32_t time, std::uint32_t now) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto local = [](std::uint32_t t) {
        return platform::clock::toLocal(platform::clock::WallTime(std::chrono::seconds(t)));
    };
    auto date = [](const platform::clock::LocalTime& t) {
        char text[32];
        std::snprintf(text, sizeof text, "%s %02d,%04d", kMonths[(t.month + 11) % 12], t.day,
                      t.year);
        return std::string(text);
    };
    const platform::clock::LocalTime t = local(time);
    const std::string day = date(t);
    if (!platform::text::equalNoCase(day, date(local(now)))) {
        return day;
    }
    char text[32];
    const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour, t.minute, t.second,
                  t.hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace veilproxy
