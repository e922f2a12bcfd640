/*
 * Draws the bands as bars or lines into an off-screen image, over a stored background copy, and
 * paintEvent only copies that image to the widget. Draw and clearFrame change the bands and then
 * call redraw, which schedules the repaint; SetBackground only changes the stored copy, so it
 * shows from the next redraw.
 */
#include "gui/spectrum_view.h"

#include <QPainter>

namespace sondrel::gui {

TSpectrum::TSpectrum(QWidget* parent) : QFrame(parent) {
  setObjectName("PaintFrame");
  setFixedSize(126, 43);
  drawBitmap_ = QImage(size(), QImage::Format_RGB32);
  drawBitmap_.fill(BackColor);
  backBitmap_ = drawBitmap_;
}

void TSpectrum::SetBackground(bool use, const QImage& back) {
  useBack_ = use;
  QPainter p(&backBitmap_);
  // The image goes over the old copy at 0,0, so a smaller image leaves the rest of the old
  // background in place.
  p.drawImage(0, 0, back);
}

void TSpectrum::Draw(const playback::FftMagnitudes& data) {
  bands_.update(data);
  redraw();
}

void TSpectrum::clearFrame() {
  bands_.reset();
  redraw();
}

void TSpectrum::redraw() {
  const int h = drawBitmap_.height();
  QPainter p(&drawBitmap_);
  // With Clear off, the last frame stays and the new bars are drawn over it.
  if (Clear) {
    p.fillRect(drawBitmap_.rect(), BackColor);
    if (useBack_) p.drawImage(0, 0, backBitmap_);
  }
  for (int i = 0; i < playback::SpectrumBands::kBands; ++i) {
    const int bar = bands_.bar(i);
    const int peak = bands_.peak(i);
    if (bands_.Mode == playback::SpectrumBands::LineMode) {
      p.setPen(BarColor);
      if (bar > 0) p.drawLine(i, h - 1, i, h - bar);
      if (ShowPeaks) p.drawPoint(i, h - peak);
    } else if (bands_.Mode == playback::SpectrumBands::BarMode) {
      // Bars step by BarWidth + 1, leaving a one-column gap: band 3 with width 5 starts at x 18.
      const int x = i * (BarWidth + 1);
      if (ShowPeaks) {
        p.setPen(PeakColor);
        p.drawLine(x, h - peak, x + BarWidth - 1, h - peak);
      }
      // The rectangle covers x .. x + BarWidth - 1 and h - bar .. h - 1.
      p.fillRect(QRect(x, h - bar, BarWidth, bar), BarColor);
    }
  }
  update();
}

void TSpectrum::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, drawBitmap_);
}

// The mode changes without a redraw; the next Draw shows it.
void TSpectrum::mousePressEvent(QMouseEvent*) { bands_.switchMode(); }

}  // namespace sondrel::gui
