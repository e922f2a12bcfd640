#include "playback/spectrum_data.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace sondrel::playback {

// FFTW's plan and its aligned buffers; the plan is made once, with a quick
// estimate, because planning is not free and the size never changes.
struct SpectrumAnalyser::Plan {
  Plan()
      : in(fftwf_alloc_real(kFftSize)),
        out(fftwf_alloc_complex(kFftBins + 1)),
        plan(fftwf_plan_dft_r2c_1d(kFftSize, in, out, FFTW_ESTIMATE)) {
    for (int i = 0; i < kFftSize; ++i)
      window[static_cast<size_t>(i)] =
          static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFftSize));
  }
  ~Plan() {
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
  }
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
  std::array<float, kFftSize> window{};
};

SpectrumAnalyser::SpectrumAnalyser() : plan_(std::make_unique<Plan>()) {}
SpectrumAnalyser::~SpectrumAnalyser() = default;

FftMagnitudes SpectrumAnalyser::magnitudes(const FftSamples& samples) {
  Plan& p = *plan_;
  for (size_t i = 0; i < samples.size(); ++i) p.in[i] = samples[i] * p.window[i];
  fftwf_execute(p.plan);
  // A sine of amplitude A puts A/2 * sum(window) = A * N/4 into its bin.
  constexpr float kScale = 4.0f / kFftSize;
  FftMagnitudes m{};
  for (size_t k = 0; k < m.size(); ++k) m[k] = std::hypot(p.out[k][0], p.out[k][1]) * kScale;
  return m;
}

}  // namespace sondrel::playback
