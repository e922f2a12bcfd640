#include "gui/side_band_menu.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace sondrel::gui {
namespace {

constexpr int kBandPadding = 4;  // pixels on each side of the caption

}  // namespace

SideBandMenu::SideBandMenu(const QString& caption, QWidget* parent) : QMenu(parent), caption_(caption) {
  reserveBand();
}

QFont SideBandMenu::bandFont() const {
  // A narrow, heavy face so that the caption fits the height of a short menu.
  QFont font(QStringLiteral("Impact"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(32);
  font.setBold(true);
  return font;
}

int SideBandMenu::bandWidth() const { return QFontMetrics(bandFont()).height() + 2 * kBandPadding; }

void SideBandMenu::reserveBand() {
  // The items are laid out inside the contents margins: the left one holds the band.
  const QMargins margins = contentsMargins();
  if (margins.left() != bandWidth()) setContentsMargins(bandWidth(), margins.top(), margins.right(), margins.bottom());
}

QColor SideBandMenu::bandColour() const {
  return bandColour_.isValid() ? bandColour_ : palette().color(QPalette::Highlight);
}

void SideBandMenu::setBandColour(const QColor& colour) {
  bandColour_ = colour;
  update();
}

QColor SideBandMenu::bandTextColour() const {
  return bandTextColour_.isValid() ? bandTextColour_ : palette().color(QPalette::HighlightedText);
}

void SideBandMenu::setBandTextColour(const QColor& colour) {
  bandTextColour_ = colour;
  update();
}

void SideBandMenu::changeEvent(QEvent* event) {
  QMenu::changeEvent(event);
  // A new style sheet may reset the margins with its own.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) reserveBand();
}

void SideBandMenu::paintEvent(QPaintEvent* event) {
  QMenu::paintEvent(event);
  QPainter painter(this);
  const QRect band(0, 0, bandWidth(), height());
  painter.fillRect(band, bandColour());
  painter.setFont(bandFont());
  painter.setPen(bandTextColour());
  // Read from the bottom up, starting at the menu's bottom edge.
  painter.translate(band.left(), band.bottom() + 1);
  painter.rotate(-90);
  const QRect along(kBandPadding, 0, band.height() - 2 * kBandPadding, band.width());
  painter.drawText(along, Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}  // namespace sondrel::gui
