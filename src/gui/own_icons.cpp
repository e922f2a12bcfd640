#include "gui/own_icons.h"

#include <QIcon>

namespace sondrel::gui {

namespace {
constexpr const char* kOwnTheme = "sondrel";
}

void useOwnIconsWhereThemeHasNone(const std::string& iconsFolder) {
  const QString folder = QString::fromStdString(iconsFolder);
  QStringList paths = QIcon::themeSearchPaths();
  if (!paths.contains(folder)) QIcon::setThemeSearchPaths(paths << folder);
  QIcon::setFallbackThemeName(kOwnTheme);
  // Without a theme of the desktop's, Qt would not look in any theme at all.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(kOwnTheme);
}

}  // namespace sondrel::gui
