// The selection made with the mouse on the cut view of the position bar, in
// pixel columns: a press sets the anchor, a move stretches the selection from
// the anchor to the mouse on whichever side it is, and a release or the mouse
// leaving the bar finishes it.
#pragma once

namespace sondrel::playback {

class CutSelection {
 public:
  void press(int x);
  void move(int x);
  // The button goes up: a selection being dragged is finished.
  void release();
  // The mouse leaves the bar: finishes a drag as a release does.
  void leave() { release(); }
  // The selection no longer holds (pausing, another row).
  void cancel();

  bool dragging() const { return dragging_; }
  // A selection has been finished and not cancelled.
  bool CutDone() const { return done_; }
  int CutAnchor() const { return anchor_; }
  int CutStart() const { return start_; }
  int CutEnd() const { return end_; }
  // A finished selection that holds at least one column.
  bool hasStretch() const { return done_ && end_ > start_; }

 private:
  bool dragging_ = false;
  bool done_ = false;
  int anchor_ = 0;
  int start_ = 0;
  int end_ = 0;
};

}  // namespace sondrel::playback
