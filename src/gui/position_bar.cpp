#include "gui/position_bar.h"

#include <QMouseEvent>
#include <QPainter>

namespace sondrel::gui {

PositionBar::PositionBar(QWidget* parent) : QWidget(parent) {
  setObjectName("PB");
  setFixedHeight(30);
  setAttribute(Qt::WA_OpaquePaintEvent);
  peakBitmap_ = QImage(QSize(1, 30), QImage::Format_RGB32);
  peakBitmap_.fill(Qt::black);
}

void PositionBar::setShowing(bool showing) {
  showing_ = showing;
  update();
}

QString PositionBar::timeText(int64_t seconds, bool withHours) {
  // A time of day: past 24 hours it starts again at 00:00:00.
  const int64_t s = ((seconds % 86400) + 86400) % 86400;
  const auto two = [](int64_t v) { return QString::number(v).rightJustified(2, '0'); };
  const QString minutesSeconds = two(s / 60 % 60) + ":" + two(s % 60);
  return withHours ? two(s / 3600) + ":" + minutesSeconds : minutesSeconds;
}

void PositionBar::DrawTimeCursor(int textTop, const QColor& colour, CursorKind kind, int x, int64_t seconds,
                                 int anchor) {
  QPainter p(&peakBitmap_);
  p.setPen(colour);
  p.drawLine(x, 0, x, peakBitmap_.height() - 1);
  QFont font = p.font();
  font.setBold(true);
  p.setFont(font);
  int textX = 0;
  switch (kind) {
    case PlayCursor: textX = x < width() - 58 ? x + 2 : x - 58; break;
    case SelectionStart: textX = x < 33 ? x + 2 : x - 32; break;
    case SelectionEnd: textX = std::abs(x - anchor) < 33 ? x + 2 : x - 32; break;
  }
  p.drawText(QPoint(textX, textTop + p.fontMetrics().ascent()), timeText(seconds, kind == PlayCursor));
}

void PositionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (showing_) p.drawImage(0, 0, peakBitmap_);
  else p.fillRect(rect(), Qt::black);
}

void PositionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  peakBitmap_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  peakBitmap_.fill(Qt::black);
}

void PositionBar::mousePressEvent(QMouseEvent* event) {
  emit pressed(static_cast<int>(event->position().x()), event->button());
}

void PositionBar::mouseMoveEvent(QMouseEvent* event) {
  // While a button is held the bar keeps getting the moves after the mouse
  // has left it; it counts as leaving then.
  const QPoint at = event->position().toPoint();
  if (rect().contains(at)) emit moved(at.x());
  else emit left();
}

void PositionBar::mouseReleaseEvent(QMouseEvent*) { emit released(); }

void PositionBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit left();
}

}  // namespace sondrel::gui
