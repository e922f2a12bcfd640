// Output names: the extension of each output format, the two naming rules,
// the rule that never overwrites an existing file (unless asked) nor the
// source, the cleaning of track titles, and the cue sheet time text.
#pragma once

#include <functional>
#include <string>

#include "convert/output_format.h"

namespace sondrel::convert {

// ".mp3" for MP3; the MPC and AAC extensions by their container list index.
// Empty for an index outside the tables.
std::string formatExtension(OutputFormat format, int mpcFormatIndex, int aacFormatIndex);

// Every apostrophe, slash, backslash, colon, asterisk, question mark, double
// quote, angle bracket, bar and full stop becomes "_".
std::string ReplaceBadChars(std::string text);

// The name rule: keep the source's name (trackRule false) or "Track<n>".
// Steps "_1", "_2"... (or the track number) while the name is taken or equals
// the source. `taken` decides, overwrite rule included; without it a name is
// taken when a file of that name exists and `overwrite` is off.
std::string UniqueOutputName(const std::string& folder, const std::string& source, const std::string& extension,
                             int trackIndex, bool overwrite, bool trackRule,
                             const std::function<bool(const std::string&)>& taken = {});

// The pattern rule: `folder` + `relative` (an expanded pattern, sub-folders
// and all) + the extension, stepping "_1", "_2"... on the file's name while
// `taken` says the path is.
std::string UniquePatternName(const std::string& folder, const std::string& relative, const std::string& extension,
                              const std::function<bool(const std::string&)>& taken);

// "mm:ss:ff" with 75 frames a second; minutes are not limited to two digits.
std::string CueTimeText(double seconds);

}  // namespace sondrel::convert
