// The page script the proxy prepends to HTML pages: QVBlk.js with its sound statement filled
// in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace adsentry {

// The statement that makes a page play the alert sound through its sound element; "%s"
// stands for the sound file's path as a script string.
inline constexpr std::string_view kSoundStatement = "if( RQ_beep ) RQ_beep.src=\"%s\";";

// The largest script file read; a larger one is left unread.
inline constexpr std::size_t kMaxScriptFileBytes = 1024 * 1024;

// A file path as the body of a double-quoted script string: backslashes become slashes, and
// quotes, angle brackets, control characters and the two script line separators are escaped,
// so the path can neither end the string nor the script element.
std::string ScriptStringForPath(std::string_view path);

// Fills the page script: with `playWave` its first "%s" is replaced by the sound statement
// for `soundFile`, without it the first "%s" is overwritten with two blanks. Only that one
// place changes ("%" elsewhere stays as it is); a script without "%s" comes back unchanged.
std::string FillPopupGuardScript(std::string script, bool playWave, std::string_view soundFile);

}  // namespace adsentry
