// The spectrum analyser "PaintFrame": the bands of the playing row as bars
// with falling peaks, or as lines, over a copy of the tool bar's background
// so that it blends with the skin. A click switches between the two modes.
// When playback stops the frame is cleared; after a skin change it is drawn
// again over the new background.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

#include "playback/spectrum_bands.h"

namespace sondrel::gui {

class TSpectrum : public QFrame {
  Q_OBJECT
 public:
  explicit TSpectrum(QWidget* parent = nullptr);

  // Draws `back` under every frame from now on (when `use` is set).
  void SetBackground(bool use, const QImage& back);
  // One tick: the bands follow `data` and the frame is drawn and shown.
  void Draw(const playback::FftMagnitudes& data);
  // The frame drawn again as it stands, over the background as it now is
  // (after a skin change).
  void redraw();
  // Nothing plays: the bars and peaks go and the background shows alone.
  void clearFrame();

  const playback::SpectrumBands& bands() const { return bands_; }
  const QImage& DrawBitmap() const { return drawBitmap_; }

  QColor BackColor = Qt::black;
  QColor BarColor{187, 213, 43};
  QColor PeakColor = Qt::yellow;
  int BarWidth = 5;
  bool ShowPeaks = true;
  bool Clear = true;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  playback::SpectrumBands bands_;
  QImage drawBitmap_;
  QImage backBitmap_;
  bool useBack_ = false;
};

}  // namespace sondrel::gui
