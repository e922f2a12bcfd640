/*
 * Loads a skin's Qt style sheet by number or name, points its arrow pictures at the skin folder
 * and turns every six-digit hex colour round the hue wheel. skinName accepts any int, so a number
 * from readSkinNumber needs no range check before it goes there.
 */
#include "gui/skins.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "settings/ini_file.h"

namespace sondrel::gui {

QString skinName(int number) {
  static constexpr const char* kNames[] = {"beijing", "darkglass", "macos2", "pulsar", "tv-b", "vista"};
  return kNames[number >= 0 && number <= 5 ? number : 0];
}

QString rotateHues(const QString& sheet, int hueDegrees) {
  // Whole turns, including 0 and -360, leave every colour as it is.
  if (hueDegrees % 360 == 0) return sheet;
  // A colour must be exactly six digits followed by a non-word character, so #rgb and #rrggbbaa
  // forms stay as written.
  static const QRegularExpression colour("#([0-9a-fA-F]{6})\\b");
  QString out;
  qsizetype last = 0;
  for (auto it = colour.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    out += sheet.mid(last, m.capturedStart() - last);
    QColor c(m.captured(0));
    int h, s, v;
    c.getHsv(&h, &s, &v);
    // Greys report hue -1 and keep it. The double modulo keeps negative turns inside 0..359: hue
    // 10 turned by -30 gives 340.
    if (h >= 0) c.setHsv(((h + hueDegrees) % 360 + 360) % 360, s, v);
    out += c.name();
    last = m.capturedEnd();
  }
  out += sheet.mid(last);
  return out;
}

QString loadSkin(const std::string& skinFolder, const QString& name, int hueDegrees) {
  QFile file(QString::fromStdString(skinFolder) + "/" + name + ".qss");
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  // Pictures a sheet names lie beside it; Qt would look for them in the
  // working folder.
  QString sheet = QString::fromUtf8(file.readAll());
  sheet.replace("url(arrows/", "url(" + QString::fromStdString(skinFolder) + "/arrows/");
  return rotateHues(sheet, hueDegrees);
}

int readSkinNumber(const std::string& iniPath, int fallback) {
  const auto value = settings::IniFile::read(iniPath).value("misc", "skin");
  if (!value) return fallback;
  bool ok = false;
  // Spaces around the number are allowed; any other text gives the fallback.
  const int number = QString::fromStdString(*value).trimmed().toInt(&ok);
  return ok ? number : fallback;
}

}  // namespace sondrel::gui
