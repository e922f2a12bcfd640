// Icons come from the desktop's theme; where it has none of a name (or the
// desktop names no theme at all), from the set drawn for Sondrel that is
// installed beside the program (icons/sondrel/ in the shared data folder).
#pragma once

#include <string>

namespace sondrel::gui {

// Makes the set in `iconsFolder` the fallback of whatever theme is in use.
void useOwnIconsWhereThemeHasNone(const std::string& iconsFolder);

}  // namespace sondrel::gui
