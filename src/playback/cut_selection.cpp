/*
 * Tracks a mouse drag as anchor, start and end columns; only a release during a drag marks it
 * done, and cancel clears done without moving the columns.
 */
#include "playback/cut_selection.h"

namespace sondrel::playback {

void CutSelection::press(int x) {
  dragging_ = true;
  done_ = false;
  anchor_ = start_ = end_ = x;
}

void CutSelection::move(int x) {
  if (!dragging_) return;
  if (x > anchor_) {
    start_ = anchor_;
    end_ = x;
  } else {
    start_ = x;
    end_ = anchor_;
  }
}

void CutSelection::release() {
  if (dragging_) done_ = true;
  dragging_ = false;
}

void CutSelection::cancel() {
  dragging_ = false;
  done_ = false;
}

}  // namespace sondrel::playback
