// Data exchange between a dialog's members and its controls.
#include "platform/ui/data_exchange.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

Window* DataExchange::control(unsigned controlId) {
    return dialog_.item(controlId);
}

void DataExchange::fail(unsigned controlId, const std::string& message) {
    failed_ = true;
    messageBox(&dialog_, message, applicationTitle(), mb::kOk | mb::kIconWarning);
    if (Window* c = control(controlId)) {
        c->setFocus();
        if (auto* edit = dynamic_cast<Edit*>(c)) {
            edit->setSelection(0, -1);
        }
    }
}

void DataExchange::text(unsigned controlId, std::string& value) {
    Window* c = control(controlId);
    if (failed_ || c == nullptr) {
        return;
    }
    if (saving_) {
        value = c->text();
    } else {
        c->setText(value);
    }
}

void DataExchange::text(unsigned controlId, int& value) {
    Window* c = control(controlId);
    if (failed_ || c == nullptr) {
        return;
    }
    if (!saving_) {
        c->setText(std::to_string(value));
        return;
    }
    const std::string t = c->text();
    const std::string_view trimmed = text::trim(t);
    const char* begin = trimmed.data();
    const char* end = trimmed.data() + trimmed.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    int parsed = 0;
    auto [ptr, ec] = std::from_chars(begin, end, parsed);
    if (trimmed.empty() || ec != std::errc() || ptr != end) {
        fail(controlId, "Please enter an integer.");
        return;
    }
    value = parsed;
}

void DataExchange::range(unsigned controlId, int value, int low, int high) {
    if (failed_ || !saving_) {
        return;
    }
    if (value < low || value > high) {
        std::string message = "Please enter an integer between %1 and %2.";
        message.replace(message.find("%1"), 2, std::to_string(low));
        message.replace(message.find("%2"), 2, std::to_string(high));
        fail(controlId, message);
    }
}

void DataExchange::check(unsigned controlId, int& value) {
    auto* b = dynamic_cast<Button*>(control(controlId));
    if (failed_ || b == nullptr) {
        return;
    }
    if (saving_) {
        value = b->checkState();
    } else {
        b->setCheck(value);
    }
}

void DataExchange::radio(unsigned controlId, int& value) {
    Window* first = control(controlId);
    if (failed_ || first == nullptr) {
        return;
    }
    const auto& kids = dialog_.children();
    auto it = std::find(kids.begin(), kids.end(), first);
    int index = 0;
    if (saving_) {
        value = -1;
    }
    for (; it != kids.end(); ++it) {
        if (it != kids.begin() && *it != first && ((*it)->style() & style::kGroup)) {
            break;
        }
        auto* b = dynamic_cast<Button*>(*it);
        if (b == nullptr || !b->isCheckable()) {
            continue;
        }
        if (saving_) {
            if (b->isChecked()) {
                value = index;
            }
        } else {
            b->setCheck(index == value ? 1 : 0);
        }
        ++index;
    }
}

void DataExchange::comboIndex(unsigned controlId, int& value) {
    auto* c = dynamic_cast<ComboBox*>(control(controlId));
    if (failed_ || c == nullptr) {
        return;
    }
    if (saving_) {
        value = c->currentSelection();
    } else {
        c->setCurrentSelection(value);
    }
}

}  // namespace platform::ui
