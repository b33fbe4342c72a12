// The work item file: UTF-8 text, one "Key=value" entry a line (see taskclock/README.md).
#include <charconv>
#include <cstdio>

#include "platform/calendar.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "sched_internal.h"

namespace platform::sched::detail {

namespace {

// parseWorkItem compares the first line with this text exactly, so changing it makes the files
// already written unreadable.
constexpr std::string_view kSignature = "QUORVANE WORK ITEM 1";

// Texts keep every character: '%', control characters and DEL are written as %XX.
std::string escape(std::u16string_view text) {
    std::string utf8 = com::toUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        // Plain char may be signed, and the bytes of non-ASCII characters would then be negative
        // and pass the test for control characters. As unsigned values they are 0x80 or more and
        // are copied unchanged.
        auto b = static_cast<unsigned char>(c);
        // A line feed becomes "%0A", which keeps each entry on one line, and '%' itself becomes
        // "%25", so unescape can take each '%' as the start of an escape. '=' needs none, because
        // the reader splits at the first one.
        if (b < 0x20 || b == 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescape(std::string_view text, std::u16string& out) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            utf8 += text[i];
            continue;
        }
        unsigned value = 0;
        // Both hex digits must be present: "%41" at the end of the text passes, as 0 + 2 < 3,
        // while "%4" is refused.
        if (i + 2 >= text.size()) {
            return false;
        }
        auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // from_chars stops quietly at the first character that is no hex digit. In "%4G" it reads
        // 4 and succeeds, so the end position has to be compared as well.
        if (ec != std::errc() || end != text.data() + i + 3) {
            return false;
        }
        utf8 += static_cast<char>(value);
        i += 2;
    }
    // The bytes are gathered first and converted together, because one character can be spread
    // over several escapes or bytes. The length limit applies to the UTF-16 result.
    out = com::toUtf16(utf8);
    return out.size() <= kMaxText;
}

template <class T>
bool number(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be used up, so "12x" fails although from_chars reads 12. Empty text, a
    // leading blank or plus sign, and a value too large for T fail through the error code.
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits `text` at single blanks.
std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The comparison includes the end of the text, so a trailing blank yields a last empty field
    // and empty text yields one. Doubled blanks also give an empty field, which number then
    // refuses, so the spacing must be exact.
    while (start <= text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            blank = text.size();
        }
        out.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return out;
}

// "Y-M-D" or "H:M" (two or three numbers separated by `sep`).
template <std::size_t N>
bool numbers(std::string_view text, char sep, std::uint16_t (&out)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        // The last number takes all the remaining text, so a separator too many ends up inside it
        // and number fails: "1-2-3-4" is refused for three numbers.
        std::size_t end = i + 1 < N ? text.find(sep) : text.size();
        if (end == std::string_view::npos || !number(text.substr(0, end), out[i])) {
            return false;
        }
        text = i + 1 < N ? text.substr(end + 1) : std::string_view();
    }
    return true;
}

std::string formatTrigger(const TriggerRecord& t) {
    char line[200];
    // parseTrigger reads these twelve blank-separated fields by position, so the order and the
    // separators must change in both places together. The record's size is not written; the reader
    // sets it.
    std::snprintf(line, sizeof line, "%d %u-%u-%u %u-%u-%u %u:%u %u %u %u %u %u %u %u %u",
                  static_cast<int>(t.type), t.beginYear, t.beginMonth, t.beginDay, t.endYear,
                  t.endMonth, t.endDay, t.startHour, t.startMinute, t.minutesDuration,
                  t.minutesInterval, t.flags, t.randomMinutesInterval, t.data.words[0],
                  t.data.words[1], t.data.words[2], t.data.words[3]);
    return line;
}

bool parseTrigger(std::string_view text, TriggerRecord& t) {
    auto f = fields(text);
    if (f.size() != 12) {
        return false;
    }
    int type = 0;
    std::uint16_t begin[3];
    std::uint16_t end[3];
    std::uint16_t start[2];
    // The type is checked as a number before the cast to TriggerType. The parts are stored in `t`
    // as they are read, so after a failure it may be half filled, and parseWorkItem then drops it.
    if (!number(f[0], type) || type < 0 || type > 7 || !numbers(f[1], '-', begin) ||
        !numbers(f[2], '-', end) || !numbers(f[3], ':', start) ||
        !number(f[4], t.minutesDuration) || !number(f[5], t.minutesInterval) ||
        !number(f[6], t.flags) || !number(f[7], t.randomMinutesInterval)) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!number(f[8 + i], t.data.words[i])) {
            return false;
        }
    }
    t.type = static_cast<TriggerType>(type);
    t.beginYear = begin[0], t.beginMonth = begin[1], t.beginDay = begin[2];
    t.endYear = end[0], t.endMonth = end[1], t.endDay = end[2];
    t.startHour = start[0], t.startMinute = start[1];
    // validTrigger refuses a record whose size differs, so this must be set before the call. That
    // call also applies the rules for dates, intervals and masks, so a line with well-formed
    // numbers can still fail.
    t.size = sizeof(TriggerRecord);
    return validTrigger(t);
}

std::string formatTime(const clock::LocalTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

bool parseTime(std::string_view text, clock::LocalTime& t) {
    auto f = fields(text);
    std::uint16_t date[3];
    std::uint16_t time[3];
    if (f.size() != 2 || !numbers(f[0], '-', date) || !numbers(f[1], ':', time)) {
        return false;
    }
    t = clock::LocalTime{};
    t.year = date[0], t.month = date[1], t.day = date[2];
    t.hour = time[0], t.minute = time[1], t.second = time[2];
    // numbers checks only the form, so this conversion stands guard against values that make no
    // date before dayNumber uses them. The weekday is not in the file and is worked out from the
    // date.
    if (!com::toAutomationDate(t)) {
        return false;
    }
    t.dayOfWeek = clock::dayOfWeek(clock::dayNumber(t.year, t.month, t.day));
    return true;
}

}  // namespace

std::string formatWorkItem(const WorkItem& item) {
    std::string out(kSignature);
    out += '\n';
    auto line = [&out](std::string_view key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += '\n';
    };
    line("ApplicationName", escape(item.applicationName));
    line("Parameters", escape(item.parameters));
    line("WorkingDirectory", escape(item.workingDirectory));
    line("Comment", escape(item.comment));
    line("Creator", escape(item.creator));
    line("Flags", std::to_string(item.flags));
    line("Priority", std::to_string(item.priority));
    line("MaxRunTime", std::to_string(item.maxRunTime));
    line("IdleMinutes", std::to_string(item.idleMinutes));
    line("IdleDeadline", std::to_string(item.idleDeadline));
    for (const auto& t : item.triggers) {
        line("Trigger", formatTrigger(t));
    }
    // The optional entries are left out when they do not apply, and the reader takes absence as
    // the default. LastRun has to go with ExitCode, because parseWorkItem sets hasRun from LastRun
    // alone.
    if (item.run.hasRun) {
        line("LastRun", formatTime(item.run.lastRun));
        line("ExitCode", std::to_string(item.run.exitCode));
    }
    if (item.run.running()) {
        line("Running", std::to_string(item.run.pid) + " " + std::to_string(item.run.processStart));
    }
    if (item.run.terminated) {
        line("Terminated", "1");
    }
    return out;
}

bool parseWorkItem(std::string_view text, WorkItem& item, std::string& error) {
    // The item is reset before anything is read, so old triggers and run state do not mix with the
    // new ones. On failure it keeps what was read up to the damaged line, so callers must go by
    // the result.
    item = WorkItem{};
    if (text.size() > kMaxFileSize) {
        error = "the file is too large";
        return false;
    }
    std::size_t lineNumber = 0;
    bool isSigned = false;
    bool lastRun = false;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        // Lines that end in CR LF are accepted too. A carriage return inside a text is stored as
        // "%0D", so this removes none of its characters.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The signature must be the very first line; a blank line before it is refused, while
        // blank lines after it are skipped but still counted for the error message.
        if (!isSigned) {
            if (line != kSignature) {
                error = "not a work item file";
                return false;
            }
            isSigned = true;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "Parameters=a=b" gives the
        // value "a=b". A line without one keeps `good` false and is reported as damaged.
        std::size_t eq = line.find('=');
        std::string_view key = line.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? "" : line.substr(eq + 1);
        bool good = eq != std::string_view::npos;
        if (!good) {
        } else if (key == "ApplicationName") {
            good = unescape(value, item.applicationName);
        } else if (key == "Parameters") {
            good = unescape(value, item.parameters);
        } else if (key == "WorkingDirectory") {
            good = unescape(value, item.workingDirectory);
        } else if (key == "Comment") {
            good = unescape(value, item.comment);
        } else if (key == "Creator") {
            good = unescape(value, item.creator);
        } else if (key == "Flags") {
            good = number(value, item.flags) && (item.flags & ~task_flag::kAll) == 0;
        } else if (key == "Priority") {
            good = number(value, item.priority);
        } else if (key == "MaxRunTime") {
            good = number(value, item.maxRunTime);
        } else if (key == "IdleMinutes") {
            good = number(value, item.idleMinutes);
        } else if (key == "IdleDeadline") {
            good = number(value, item.idleDeadline);
        } else if (key == "Trigger") {
            TriggerRecord t;
            // The count is tested before parsing, so a file with more than kMaxTriggers triggers
            // fails at the first one too many. Triggers add up in file order, while a repeated key
            // of another kind replaces the earlier value.
            good = item.triggers.size() < kMaxTriggers && parseTrigger(value, t);
            if (good) {
                item.triggers.push_back(t);
            }
        } else if (key == "LastRun") {
            good = parseTime(value, item.run.lastRun);
            lastRun = good;
        } else if (key == "ExitCode") {
            good = number(value, item.run.exitCode);
        } else if (key == "Running") {
            auto f = fields(value);
            good = f.size() == 2 && number(f[0], item.run.pid) && item.run.pid > 0 &&
                   number(f[1], item.run.processStart);
        } else if (key == "Terminated") {
            good = value == "1";
            item.run.terminated = good;
        } else {
            // An unknown key fails the whole file, so a new entry written by formatWorkItem needs
            // a branch here as well.
            good = false;
        }
        if (!good) {
            error = "damaged line " + std::to_string(lineNumber);
            return false;
        }
    }
    // An empty file never enters the loop and is refused here.
    if (!isSigned) {
        error = "not a work item file";
        return false;
    }
    // An exit code without a LastRun entry is read but does not mark the work item as having run.
    item.run.hasRun = lastRun;
    return true;
}

}  // namespace platform::sched::detail
