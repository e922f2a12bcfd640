/*
 * Draws the position strip and turns mouse use on it into signals. Callers draw into the bitmap
 * through PeakBitmap(), DrawTimeCursor and DrawMarker; the last two also record a text, and
 * placeText keeps one text per cursor kind but any number of marker texts. paintEvent copies the
 * bitmap and then draws each text on its plate, or draws the idle bar while nothing is showing. A
 * resize makes a blank bitmap and drops every text, so callers must draw again after it.
 */
#include "gui/position_bar.h"

#include <QMouseEvent>
#include <QPainter>

namespace sondrel::gui {
namespace {
// The idle bar: a dim track and a dim time, readable on its black.
const QColor kIdleTrack(80, 80, 80);
const QColor kIdleText(168, 168, 168);
}  // namespace

// Each paint covers every pixel, so Qt need not clear the background first. The 1 x 30 bitmap
// serves until the first resize gives it the bar's size.
PositionBar::PositionBar(QWidget* parent) : QWidget(parent) {
  setObjectName("PB");
  setFixedHeight(30);
  setAttribute(Qt::WA_OpaquePaintEvent);
  peakBitmap_ = QImage(QSize(1, 30), QImage::Format_RGB32);
  peakBitmap_.fill(Qt::black);
}

void PositionBar::setShowing(bool showing) {
  showing_ = showing;
  if (!showing) texts_.clear();
  update();
}

// Negative values wrap too: -1 gives 86399, shown as 23:59:59. For example 3725 gives "01:02:05"
// with hours and "02:05" without.
QString PositionBar::timeText(int64_t seconds, bool withHours) {
  // A time of day: past 24 hours it starts again at 00:00:00.
  const int64_t s = ((seconds % 86400) + 86400) % 86400;
  const auto two = [](int64_t v) { return QString::number(v).rightJustified(2, '0'); };
  const QString minutesSeconds = two(s / 60 % 60) + ":" + two(s % 60);
  return withHours ? two(s / 3600) + ":" + minutesSeconds : minutesSeconds;
}

QFont PositionBar::textFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

QRect PositionBar::placeText(int kind, int left, int top, const QString& text, const QColor& colour) {
  const QFontMetrics metrics(textFont());
  // Two pixels wider than the text; paintEvent moves the text one pixel right inside its plate.
  const QRect rect(left, top, metrics.horizontalAdvance(text) + 2, metrics.height());
  // A cursor kind replaces its earlier text; markers pile up.
  if (kind != kMarker) std::erase_if(texts_, [kind](const Text& t) { return t.kind == kind; });
  texts_.push_back({kind, rect, text, colour});
  update(rect);
  return rect;
}

QRect PositionBar::DrawTimeCursor(int textTop, const QColor& colour, CursorKind kind, int x, int64_t seconds,
                                  int anchor) {
  {
    // The painter's scope closes before the text is placed, so the line is finished in the bitmap
    // first.
    QPainter p(&peakBitmap_);
    p.setPen(colour);
    p.drawLine(x, 0, x, peakBitmap_.height() - 1);
  }
  int textX = 0;
  switch (kind) {
    // The play time goes right of the line unless that is within 58 pixels of the right edge; for
    // example with width 400 and x 350 it starts at 292.
    case PlayCursor: textX = x < width() - 58 ? x + 2 : x - 58; break;
    // The start's time goes left of its line, or right of it near the bar's left edge (x below
    // 33).
    case SelectionStart: textX = x < 33 ? x + 2 : x - 32; break;
    // Within 33 pixels of the other end the time goes right, clear of the start's text on the
    // left; for example anchor 100 and x 120 put it at 122.
    case SelectionEnd: textX = std::abs(x - anchor) < 33 ? x + 2 : x - 32; break;
  }
  return placeText(kind, textX, textTop, timeText(seconds, kind == PlayCursor), colour);
}

QRect PositionBar::DrawMarker(int x, int number) {
  {
    QPainter p(&peakBitmap_);
    p.setPen(Qt::yellow);
    p.drawLine(x, 0, x, peakBitmap_.height() - 1);
  }
  const int textHeight = QFontMetrics(textFont()).height();
  // The number sits one pixel right of the line, its bottom on the bar's foot.
  return placeText(kMarker, x + 2, height() - textHeight, QString::number(number), Qt::red);
}

void PositionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Idle: black, a grey mid line and 00:00:00 at the top left.
  if (!showing_) {
    p.fillRect(rect(), Qt::black);
    p.setPen(kIdleTrack);
    p.drawLine(0, height() / 2, width(), height() / 2);
    p.setFont(textFont());
    const QString idle = timeText(0, true);
    const QRect at(2, 0, QFontMetrics(p.font()).horizontalAdvance(idle) + 2, QFontMetrics(p.font()).height());
    p.fillRect(at, plate);
    p.setPen(kIdleText);
    p.drawText(at, Qt::AlignLeft | Qt::AlignTop, idle);
    return;
  }
  // Column for pixel: the bitmap is stretched, not smoothed, on a scaled screen.
  p.drawImage(QRect(QPoint(0, 0), peakBitmap_.size()), peakBitmap_);
  p.setFont(textFont());
  for (const Text& t : texts_) {
    p.fillRect(t.rect, plate);
    p.setPen(t.colour);
    p.drawText(t.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, t.text);
  }
}

void PositionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bitmap takes the new size, at least 1 x 1, blank; the texts belonged to the old drawing.
  peakBitmap_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  peakBitmap_.fill(Qt::black);
  texts_.clear();
}

void PositionBar::mousePressEvent(QMouseEvent* event) {
  // The x position is truncated to whole pixels.
  emit pressed(static_cast<int>(event->position().x()), event->button());
}

void PositionBar::mouseMoveEvent(QMouseEvent* event) {
  // While a button is held the bar keeps getting the moves after the mouse
  // has left it; it counts as leaving then.
  const QPoint at = event->position().toPoint();
  if (rect().contains(at)) emit moved(at.x());
  else emit left();
}

// Any button's release is passed on, wherever the mouse is.
void PositionBar::mouseReleaseEvent(QMouseEvent*) { emit released(); }

void PositionBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit left();
}

}  // namespace sondrel::gui
