// Reads the colours a window really shows its texts in: each control is
// rendered with and without its text (or icon), and the pixels that change are
// the text; the pixel that stands out most from the background behind it is a
// fully covered one, so its colour is the text's colour.
#pragma once

#include <QColor>
#include <QString>
#include <QMenu>
#include <QWidget>
#include <vector>

namespace sondrel::gui::test {

// WCAG 2 relative luminance of an sRGB colour, and the contrast ratio of two.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

struct TextReading {
  QString control;  // window, class and text of the control
  bool enabled = true;
  bool icon = false;  // an icon rather than words
  QColor text;
  QColor background;
  double ratio = 0;
};

// Every text (and tool button icon) of the controls of `window` that are
// visible now, each read enabled and, where the control can be switched off,
// disabled too. `window` must be shown.
std::vector<TextReading> readTexts(QWidget* window);
// The items of a pop-up menu, enabled and disabled, plain and under the
// pointer; and its side band when it has one. Shows and hides the menu.
std::vector<TextReading> readMenuTexts(QMenu* menu);

}  // namespace sondrel::gui::test
