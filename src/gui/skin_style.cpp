#include "gui/skin_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace sondrel::gui {

SkinStyle::SkinStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {
  setObjectName("SkinStyle");
}

QColor SkinStyle::markColour(const QStyleOption* option, const QWidget* widget, bool inList) const {
  const QPalette::ColorGroup group = option->state & State_Enabled ? QPalette::Active : QPalette::Disabled;
  // A list row draws its text in the palette's Text (the row's own colour,
  // when the list gives it one); a selected row that is painted over, beside
  // its check box too, in the selection's text colour.
  if (inList && (option->state & State_Selected) &&
      proxy()->styleHint(SH_ItemView_ShowDecorationSelected, option, widget))
    return option->palette.color(group, QPalette::HighlightedText);
  return option->palette.color(group, inList ? QPalette::Text : QPalette::WindowText);
}

namespace {

// The square an indicator is drawn in, and the painter made ready to draw
// its outline: the control's colour, filled faintly while it is pressed.
QRectF beginIndicator(const QStyleOption* option, QPainter* painter, const QColor& colour) {
  const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
  const qreal side = std::min(r.width(), r.height());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QColor pressed = colour;
  pressed.setAlphaF(0.25);
  painter->setBrush(option->state & QStyle::State_Sunken ? QBrush(pressed) : Qt::NoBrush);
  painter->setPen(QPen(colour, std::max(1.5, side / 9)));
  return {r.center().x() - side / 2, r.center().y() - side / 2, side, side};
}

}  // namespace

void SkinStyle::drawCheck(const QStyleOption* option, QPainter* painter, const QColor& colour) const {
  const QRectF box = beginIndicator(option, painter, colour);
  const qreal side = box.width();
  painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side / 7, side / 7);
  QPen mark(colour, std::max(2.0, side / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter->setPen(mark);
  if (option->state & State_On) {
    QPainterPath tick;
    tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
    tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.71);
    tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.30);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
  } else if (option->state & State_NoChange) {
    painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                      QPointF(box.right() - side * 0.28, box.center().y()));
  }
  painter->restore();
}

void SkinStyle::drawRadio(const QStyleOption* option, QPainter* painter, const QColor& colour) const {
  const QRectF ring = beginIndicator(option, painter, colour);
  const qreal side = ring.width();
  painter->drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
  if (option->state & State_On) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const qreal dot = side * 0.26;
    painter->drawEllipse(ring.center(), dot, dot);
  }
  painter->restore();
}

void SkinStyle::drawArrow(const QStyleOption* option, QPainter* painter, bool up) const {
  const QPalette::ColorGroup group = option->state & State_Enabled ? QPalette::Active : QPalette::Disabled;
  const QColor colour = option->palette.color(group, QPalette::ButtonText);
  const QRectF r(option->rect);
  const qreal w = std::min({r.width() * 0.6, r.height() * 0.9, 9.0});
  const qreal h = w * 0.55;
  const QPointF c = r.center();
  QPolygonF triangle;
  if (up) triangle << QPointF(c.x() - w / 2, c.y() + h / 2) << QPointF(c.x() + w / 2, c.y() + h / 2) << QPointF(c.x(), c.y() - h / 2);
  else triangle << QPointF(c.x() - w / 2, c.y() - h / 2) << QPointF(c.x() + w / 2, c.y() - h / 2) << QPointF(c.x(), c.y() + h / 2);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  painter->drawPolygon(triangle);
  painter->restore();
}

void SkinStyle::drawFocusFrame(const QStyleOption* option, QPainter* painter) const {
  // Light under dark dashes: one of the two stands out from any colour.
  const QRect frame = option->rect.adjusted(0, 0, -1, -1);
  if (frame.width() < 2 || frame.height() < 2) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(Qt::white, 1));
  painter->drawRect(frame);
  QPen dashes(Qt::black, 1, Qt::CustomDashLine);
  dashes.setDashPattern({2, 2});
  painter->setPen(dashes);
  painter->drawRect(frame);
  painter->restore();
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  switch (element) {
    case PE_IndicatorCheckBox:
      drawCheck(option, painter, markColour(option, widget, false));
      return;
    case PE_IndicatorItemViewItemCheck:
      drawCheck(option, painter, markColour(option, widget, true));
      return;
    case PE_IndicatorRadioButton:
      drawRadio(option, painter, markColour(option, widget, false));
      return;
    case PE_FrameFocusRect:
      drawFocusFrame(option, painter);
      return;
    case PE_IndicatorSpinUp:
    case PE_IndicatorSpinDown:
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowDown:
      drawArrow(option, painter, element == PE_IndicatorSpinUp || element == PE_IndicatorArrowUp);
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void useSkinStyle() {
  if (QApplication::style()->objectName() == "SkinStyle" || qApp->property("sondrelSkinStyle").toBool()) return;
  // The sheet in force is put back over the new style.
  const QString sheet = qApp->styleSheet();
  QApplication::setStyle(new SkinStyle(QApplication::style()->name()));
  qApp->setProperty("sondrelSkinStyle", true);
  if (!sheet.isEmpty()) qApp->setStyleSheet(sheet);
}

}  // namespace sondrel::gui
