/*
 * Builds an icon whose pixels keep the shape's alpha but take one flat colour, one colour for the
 * normal and active states and another for disabled.
 */
#include "gui/tinted_icon.h"

#include <QPainter>
#include <QPixmap>

namespace sondrel::gui {
namespace {

QPixmap filled(const QPixmap& shape, const QColor& colour) {
  QPixmap out(shape.size());
  out.setDevicePixelRatio(shape.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawPixmap(0, 0, shape);
  // SourceIn keeps the alpha already drawn and replaces its colour.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), colour);
  return out;
}

}  // namespace

QIcon tintedIcon(const QIcon& shape, const QColor& normal, const QColor& disabled, QSize size) {
  const QPixmap base = shape.pixmap(size);
  // With no pixmap at that size, the icon is returned untouched.
  if (base.isNull()) return shape;
  QIcon icon;
  icon.addPixmap(filled(base, normal), QIcon::Normal);
  icon.addPixmap(filled(base, normal), QIcon::Active);
  icon.addPixmap(filled(base, disabled), QIcon::Disabled);
  return icon;
}

}  // namespace sondrel::gui
