// The position bar "PB": a strip under the tool bar showing where the
// playing row is. Lines and waveforms are drawn into its bitmap, one column
// per pixel of the bar, and copied to the screen in one go; the time texts
// and the split markers' numbers are drawn over it at the screen's own
// resolution, each on a dark plate that keeps it readable over any waveform
// or selection. Before anything plays the bar shows itself idle, at 00:00:00.
// A press on it is passed on for seeking, and the moves, the release and the
// leaving for the cut selection.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

namespace sondrel::gui {

class PositionBar : public QWidget {
  Q_OBJECT
 public:
  explicit PositionBar(QWidget* parent = nullptr);

  // Kinds of time cursor: the play cursor and the two ends of a selection.
  enum CursorKind { PlayCursor = 0, SelectionStart = 1, SelectionEnd = 2 };

  // A text shown over the bitmap: where, what, in which colour; on `plate`.
  struct Text {
    int kind = 0;  // a CursorKind, or kMarker
    QRect rect;
    QString text;
    QColor colour;
  };
  static constexpr int kMarker = 3;
  static inline const QColor plate{0, 0, 0};

  QImage& PeakBitmap() { return peakBitmap_; }
  // Whether the bitmap is copied to the bar (something plays or is shown).
  void setShowing(bool showing);
  bool showing() const { return showing_; }

  // A vertical line at column x over the whole bitmap with `seconds` as a
  // time beside it ("hh:nn:ss" for the play cursor, "nn:ss" otherwise), its
  // top at `textTop`. `anchor` is the selection's other end, for SelectionEnd.
  // Each kind has one text: a new one takes the place of the last. Returns
  // where the text is.
  QRect DrawTimeCursor(int textTop, const QColor& colour, CursorKind kind, int x, int64_t seconds, int anchor = 0);
  // A split marker: a yellow line at column x and its number in red at the
  // foot of the bar, clear of the time texts along its top.
  QRect DrawMarker(int x, int number);
  // The bitmap was drawn anew: the texts over it go too.
  void clearTexts() { texts_.clear(); }
  const std::vector<Text>& texts() const { return texts_; }

  static QString timeText(int64_t seconds, bool withHours);

 signals:
  void pressed(int x, Qt::MouseButton button);
  // A move with a button held (the bar keeps the mouse until the release).
  void moved(int x);
  void released();
  // The mouse went off the bar, with or without a button held.
  void left();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QFont textFont() const;
  QRect placeText(int kind, int left, int top, const QString& text, const QColor& colour);

  QImage peakBitmap_;
  std::vector<Text> texts_;
  bool showing_ = false;
};

}  // namespace sondrel::gui
