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

// A check box, a radio button or a check box of a list row, as drawn: how
// far its box (or ring) stands out from the background around it, and how
// far its ticked look differs from its unticked one (the tick or the dot).
struct IndicatorReading {
  QString control;
  bool enabled = true;
  double box = 0;   // contrast of the box's outline with the background
  double tick = 0;  // contrast between the ticked and the unticked drawing
};

// The indicators of the controls of `window` visible now, enabled and, where
// the control can be switched off, disabled. Their states are put back.
std::vector<IndicatorReading> readIndicators(QWidget* window);

// The tool button icons of `window`: how much of the rectangle round its
// drawing the drawing fills, and how much of the icon's square that rectangle
// takes. A placeholder (what a theme without the name may give) is a block
// that fills a large rectangle; a glyph leaves room, or is small (a stop sign).
struct IconShape {
  QString control;
  double coverage = 0;
  double extent = 0;
};
std::vector<IconShape> readIconShapes(QWidget* window);

// Every text (and tool button icon) of the controls of `window` that are
// visible now, each read enabled and, where the control can be switched off,
// disabled too. `window` must be shown.
std::vector<TextReading> readTexts(QWidget* window);
// The items of a pop-up menu, enabled and disabled, plain and under the
// pointer; and its side band when it has one. Shows and hides the menu.
std::vector<TextReading> readMenuTexts(QMenu* menu);

}  // namespace sondrel::gui::test
