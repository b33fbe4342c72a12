/*
 * Fills the "%s" slot of the popup guard script with a sound-playing statement, or blanks it when
 * sound is off, escaping the file path so that it stays inside its script string.
 */
#include "adsentry/popup_guard.h"

#include <cstdio>

namespace adsentry {

std::string ScriptStringForPath(std::string_view path) {
    std::string out;
    out.reserve(path.size() + 8);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // U+2028 and U+2029 end a line inside a script string.
        if (c == 0xE2 && i + 2 < path.size() && static_cast<unsigned char>(path[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(path[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(path[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(path[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // With the loop's own step this passes all three UTF-8 bytes, such as E2 80 A8.
            i += 2;
            continue;
        }
        switch (c) {
            case '\\':
                // C:\a.wav becomes C:/a.wav, so no separator can start an escape sequence.
                out += '/';
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            default:
                if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
                    // Room for a backslash, x, two hex digits and the terminator: a line feed
                    // becomes \x0A.
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string FillPopupGuardScript(std::string script, bool playWave, std::string_view soundFile) {
    const std::size_t at = script.find("%s");
    if (at == std::string::npos) {
        return script;
    }
    if (!playWave) {
        script.replace(at, 2, "  ");
        return script;
    }
    std::string statement(kSoundStatement);
    // kSoundStatement must contain "%s"; without it find gives npos and replace throws.
    statement.replace(statement.find("%s"), 2, ScriptStringForPath(soundFile));
    script.replace(at, 2, statement);
    return script;
}

}  // namespace adsentry
