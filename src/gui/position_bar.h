// The position bar "PB": a strip under the tool bar showing where the
// playing row is. Everything it shows is drawn into its bitmap first and
// copied to the screen in one go; a press on it is passed on for seeking, and
// the moves, the release and the leaving for the cut selection.
#pragma once

#include <QImage>
#include <QWidget>

namespace sondrel::gui {

class PositionBar : public QWidget {
  Q_OBJECT
 public:
  explicit PositionBar(QWidget* parent = nullptr);

  // Kinds of time cursor: the play cursor and the two ends of a selection.
  enum CursorKind { PlayCursor = 0, SelectionStart = 1, SelectionEnd = 2 };

  QImage& PeakBitmap() { return peakBitmap_; }
  // Whether the bitmap is copied to the bar (something plays or is shown).
  void setShowing(bool showing);
  bool showing() const { return showing_; }

  // A vertical line at column x over the whole bitmap with `seconds` as a
  // time beside it ("hh:nn:ss" for the play cursor, "nn:ss" otherwise), its
  // top at `textTop`. `anchor` is the selection's other end, for SelectionEnd.
  void DrawTimeCursor(int textTop, const QColor& colour, CursorKind kind, int x, int64_t seconds, int anchor = 0);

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
  QImage peakBitmap_;
  bool showing_ = false;
};

}  // namespace sondrel::gui
