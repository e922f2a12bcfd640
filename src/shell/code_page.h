// Text in a legacy single-byte or East Asian code page, as older programs
// wrote cue sheets: which one it is, and the same text in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sondrel::shell {

// The code page uchardet finds for `sample`, when it is one whose letters
// differ from Windows-1252 in ways the detector can see (Cyrillic, Greek,
// Hebrew, Arabic, Thai, Chinese, Japanese, Korean...). Nothing for plain
// ASCII, UTF-8, or any Latin code page: on the few accented words of a cue
// sheet the detector cannot tell those apart, so Windows-1252 stands. Nor
// for UTF-16 or UTF-32, which no line of a sheet cut at line ends can be in.
std::optional<std::string> detectCodePage(std::string_view sample);

// `text` in `codePage` (a name iconv knows), as UTF-8; nothing when the
// code page is unknown or the bytes are not valid in it.
std::optional<std::string> codePageToUtf8(std::string_view text, const std::string& codePage);

}  // namespace sondrel::shell
