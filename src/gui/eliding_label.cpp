/*
 * Draws the text shortened in the middle to fit the contents width. The tooltip holds the whole
 * text exactly while it is shortened and is empty otherwise.
 */
#include "gui/eliding_label.h"

#include <QPainter>
#include <QStyle>

namespace sondrel::gui {

QSize ElidingLabel::minimumSizeHint() const {
  // Wide enough for two letters and the ellipsis.
  return {fontMetrics().horizontalAdvance(QStringLiteral("Mm…")), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
  const QString tip = shown == text() ? QString() : text();
  if (toolTip() != tip) setToolTip(tip);
}

}  // namespace sondrel::gui
