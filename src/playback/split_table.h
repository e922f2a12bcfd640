// The time stamps of the split editor: up to 50 whole seconds within the
// row's length, kept ascending without duplicates, each line with a tick that
// decides whether it is a cut point. Adding, deleting and editing rebuild the
// list, which ticks every line again.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace sondrel::playback {

class SplitTable {
 public:
  static constexpr int kCapacity = 50;

  // Why a stamp was not taken; the text is shown to the user (none for a 0).
  struct Refusal {
    bool refused = false;
    std::string message;
  };

  // Starts an empty table for a row of `lengthSeconds` (the track's length for
  // a cue-track row; its stamps count from the track's start).
  void reset(double lengthSeconds);
  double length() const { return length_; }

  // "Add time-stamp ".
  Refusal add(int seconds);
  // "Del time-stamp " of line `index`.
  void remove(int index);
  // "Edit time-stamp ": line `index` takes `seconds`, checked as add() checks.
  Refusal edit(int index, int seconds);

  int count() const { return count_; }
  int stamp(int index) const { return valid(index) ? times_[static_cast<size_t>(index)] : 0; }
  bool ticked(int index) const { return valid(index) && ticks_[static_cast<size_t>(index)]; }
  void setTicked(int index, bool ticked);
  // "Audio Track 2 Stamp:00:04:10".
  std::string line(int index) const;
  // The ticked stamps, ascending: the cut points of the split.
  std::vector<int> tickedStamps() const;

  // "hh:nn:ss" of whole seconds.
  static std::string clockText(int seconds);

 private:
  bool valid(int index) const { return index >= 0 && index < count_; }
  Refusal check(int seconds, int ignoredIndex) const;
  void rebuild();

  std::array<int, kCapacity> times_{};
  std::array<bool, kCapacity> ticks_{};
  int count_ = 0;
  double length_ = 0;
};

}  // namespace sondrel::playback
