/*
 * Keeps the split editor's stamps in two parallel fixed arrays, with count_ telling how many
 * leading slots are in use. Every change that alters a time (add, edit, remove) ends in rebuild(),
 * which sorts the used slots and ticks them all, so the order and the ticks only hold between such
 * changes.
 */
#include "playback/split_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sondrel::playback {

void SplitTable::reset(double lengthSeconds) {
  times_.fill(0);
  ticks_.fill(false);
  count_ = 0;
  length_ = lengthSeconds;
}

// A zero or negative stamp is refused with an empty message, so nothing is shown. Passing
// ignoredIndex lets an edited line keep its own value without counting as a duplicate.
SplitTable::Refusal SplitTable::check(int seconds, int ignoredIndex) const {
  if (seconds <= 0) return {true, {}};
  // With a 250.5-second row, 251 is refused as "time-stamp:251 > FileLength:250", and 250 passes
  // because the comparison is against the unrounded length.
  if (seconds >= length_) {
    // The length as a whole number, halves to the even neighbour.
    const long rounded = std::lrint(std::nearbyint(length_));
    return {true, "time-stamp:" + std::to_string(seconds) + " > FileLength:" + std::to_string(rounded)};
  }
  for (int i = 0; i < count_; ++i)
    if (i != ignoredIndex && times_[static_cast<size_t>(i)] == seconds) return {true, "time-stamp have added"};
  return {};
}

SplitTable::Refusal SplitTable::add(int seconds) {
  if (Refusal r = check(seconds, -1); r.refused) return r;
  // The capacity test comes after check(), so on a full table a duplicate or out-of-range stamp
  // still reports its own reason.
  if (count_ >= kCapacity) return {true, "No more than " + std::to_string(kCapacity) + " time-stamps can be added"};
  times_[static_cast<size_t>(count_++)] = seconds;
  rebuild();
  return {};
}

void SplitTable::remove(int index) {
  if (!valid(index)) return;
  // Shifts the later stamps down one slot and zeroes the freed last slot; the rebuild then ticks
  // every remaining line again.
  std::copy(times_.begin() + index + 1, times_.begin() + count_, times_.begin() + index);
  times_[static_cast<size_t>(--count_)] = 0;
  rebuild();
}

SplitTable::Refusal SplitTable::edit(int index, int seconds) {
  if (!valid(index)) return {true, {}};
  if (Refusal r = check(seconds, index); r.refused) return r;
  times_[static_cast<size_t>(index)] = seconds;
  rebuild();
  return {};
}

void SplitTable::setTicked(int index, bool ticked) {
  if (valid(index)) ticks_[static_cast<size_t>(index)] = ticked;
}

void SplitTable::rebuild() {
  std::sort(times_.begin(), times_.begin() + count_);
  std::fill(ticks_.begin(), ticks_.begin() + count_, true);
  std::fill(ticks_.begin() + count_, ticks_.end(), false);
}

std::string SplitTable::clockText(int seconds) {
  char text[32];
  // 3725 seconds gives "01:02:05"; hours are not wrapped, so 90000 gives "25:00:00".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string SplitTable::line(int index) const {
  return "Audio Track " + std::to_string(index + 1) + " Stamp:" + clockText(stamp(index));
}

std::vector<int> SplitTable::tickedStamps() const {
  std::vector<int> result;
  for (int i = 0; i < count_; ++i)
    if (ticks_[static_cast<size_t>(i)]) result.push_back(times_[static_cast<size_t>(i)]);
  return result;
}

}  // namespace sondrel::playback
