// Recolours an icon's shape, so that icons drawn for one background stay
// visible on a skin's own bar.
#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>

namespace sondrel::gui {

// The shape of `shape` (its alpha) filled with `normal`, and with `disabled`
// for the disabled state.
QIcon tintedIcon(const QIcon& shape, const QColor& normal, const QColor& disabled, QSize size);

}  // namespace sondrel::gui
