// Reads the lines of a cue sheet into a slot: the disc data and the tracks.
#pragma once

#include <string>
#include <vector>

#include "shell/cue_sheet.h"

namespace sondrel::shell {

// Commands are recognised by the first word of a line, so a title that happens
// to hold a command word ("FILE 13") stays a title. Every TRACK line makes a
// track, whatever its number. A track starts at its INDEX 01, or at its INDEX 00
// when it has no other; a track without any index takes the values up to the
// next INDEX 01 of the sheet, and is left out when none follows.
CueSheetSlot parseCueSheet(const std::vector<std::string>& lines, CueVariant variant);

}  // namespace sondrel::shell
