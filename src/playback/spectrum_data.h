// The magnitudes the spectrum display draws: a 1024-sample FFT of what is
// being heard, Hann-windowed and scaled so that a full-scale sine reads about
// 1.0 in its bin.
#pragma once

#include <array>
#include <memory>

namespace sondrel::playback {

constexpr int kFftSize = 1024;
constexpr int kFftBins = kFftSize / 2;

using FftSamples = std::array<float, kFftSize>;
using FftMagnitudes = std::array<float, kFftBins>;

class SpectrumAnalyser {
 public:
  SpectrumAnalyser();
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // Bin k stands for k * rate / 1024 Hz; bin 0 is the constant part.
  FftMagnitudes magnitudes(const FftSamples& samples);

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

}  // namespace sondrel::playback
