/*
 * Builds the sentences that tell the user what a setting was, from an explanation, a translated
 * phrase and the value. NumberForm and OptionForm differ only in the phrase and the unit and share
 * WithValue.
 */
#include "linktuner/text_forms.h"

#include "linktuner/lang_texts.h"

namespace linktuner {

namespace {

std::string WithValue(const CTunerApp& app, std::string_view explanation, bool present,
                      const LangText& lead, std::int64_t value, std::string_view unit) {
    std::string out(explanation);
    out += ' ';
    // An absent setting ends the sentence here, and the value passed in is ignored.
    if (!present) {
        return out + app.GetLangText(texts::kIsNotSet);
    }
    out += app.GetLangText(lead);
    out += ' ';
    out += std::to_string(value);
    if (!unit.empty()) {
        out += ' ';
        out += unit;
    }
    return out + '.';
}

}  // namespace

std::string NumberForm(const CTunerApp& app, std::string_view explanation, bool present,
                       std::int64_t value, std::string_view unit) {
    return WithValue(app, explanation, present, texts::kWasSetTo, value, unit);
}

std::string OptionForm(const CTunerApp& app, std::string_view explanation, bool present,
                       std::int64_t value) {
    return WithValue(app, explanation, present, texts::kWasSetToOption, value, {});
}

std::string OnOffForm(const CTunerApp& app, std::string_view explanation, bool present,
                      std::int64_t value) {
    std::string out(explanation);
    out += ' ';
    if (!present) {
        return out + app.GetLangText(texts::kIsNotSet);
    }
    // Any value other than zero counts as enabled.
    return out + app.GetLangText(value != 0 ? texts::kIsEnabled : texts::kIsDisabled);
}

std::string ReplaceNumber(std::string_view text, std::int64_t number) {
    const std::string digits = std::to_string(number);
    std::string out;
    out.reserve(text.size() + digits.size());
    for (std::size_t i = 0; i < text.size();) {
        // Near the end compare looks at what is left, so a lone "%" as the last character is
        // copied as it is. Each "%d" is replaced: "%d of %d" with 5 gives "5 of 5".
        if (text.compare(i, 2, "%d") == 0) {
            out += digits;
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace linktuner
