#include "playback/spectrum_bands.h"

#include <cmath>

namespace sondrel::playback {

int SpectrumBands::heightOf(float magnitude) const {
  // In single precision, like the magnitudes themselves: 0.08f and 0.002f lie
  // a hair below 0.08 and 0.002, and only the float product rounds back to
  // the whole 40 and 1 pixels they stand for.
  const float scaled = std::abs(magnitude) * 500.0f;
  if (!(scaled < static_cast<float>(Height))) return Height;  // also catches NaN
  return static_cast<int>(scaled);
}

void SpectrumBands::update(const FftMagnitudes& data) {
  for (int i = 0; i < kBands; ++i) {
    const size_t bin = static_cast<size_t>(i) * static_cast<size_t>(Step);
    const int c = bin < data.size() ? heightOf(data[bin]) : 0;
    int& peak = Peaks[static_cast<size_t>(i)];
    int& bar = Bars[static_cast<size_t>(i)];
    peak = c >= peak ? c : peak - PeakFall;
    bar = c >= bar ? c : bar - BarFall;
    if (peak < 0) peak = 0;
    if (bar < 0) bar = 0;
  }
}

}  // namespace sondrel::playback
