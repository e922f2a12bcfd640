// What the spectrum analyser shows, apart from the drawing: 127 bands taken
// from the lowest FFT bins, each with a bar and a peak that rise at once and
// fall a few pixels per tick, and the two drawing modes. The window draws
// what this holds; keeping it here lets it be checked without a display.
#pragma once

#include <array>

#include "playback/spectrum_data.h"

namespace sondrel::playback {

class SpectrumBands {
 public:
  static constexpr int kBands = 127;
  enum Mode { LineMode = 0, BarMode = 1 };

  int Height = 40;    // largest bar, pixels
  int Step = 1;       // FFT bins per band
  int PeakFall = 1;   // pixels per tick
  int BarFall = 3;    // pixels per tick
  int Mode = BarMode;

  // Height in pixels a magnitude stands for: 500 pixels per unit, whole
  // pixels, at most Height.
  int heightOf(float magnitude) const;

  // One tick: bars and peaks follow the new magnitudes.
  void update(const FftMagnitudes& data);
  // A click on the display.
  void switchMode() { Mode = 1 - Mode; }
  // Playback stopped: every bar and peak down to nothing.
  void reset() {
    Peaks.fill(0);
    Bars.fill(0);
  }

  int bar(int band) const { return Bars[static_cast<size_t>(band)]; }
  int peak(int band) const { return Peaks[static_cast<size_t>(band)]; }

 private:
  std::array<int, kBands> Peaks{};
  std::array<int, kBands> Bars{};
};

}  // namespace sondrel::playback
