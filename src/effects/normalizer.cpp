#include "effects/normalizer.h"

#include <cmath>
#include <cstring>

#include "audio/sample_access.h"
#include "effects/piece_dispatch.h"

namespace sondrel::effects {
namespace {

using namespace audio::samples;

// The largest float magnitude in the piece. One running maximum would make
// every comparison wait for the one before it; eight independent ones keep
// the processor busy, and the largest value is the same whichever order
// finds it (a NaN never wins a comparison, so it is passed over either way).
float largestMagnitude(const std::byte* piece, size_t samples) {
  constexpr size_t kLanes = 8;
  float lanes[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= samples; i += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) {
      const float v = std::fabs(F32::getFloat(piece, i + l));
      lanes[l] = v > lanes[l] ? v : lanes[l];
    }
  }
  for (; i < samples; ++i) {
    const float v = std::fabs(F32::getFloat(piece, i));
    lanes[0] = v > lanes[0] ? v : lanes[0];
  }
  float peak = 0.0f;
  for (const float lane : lanes) peak = lane > peak ? lane : peak;
  return peak;
}

// The largest magnitude in the piece, on the scale the wanted gain is taken
// against: 8-bit and 16-bit values as they are; floats times 32767, rounded
// (ties to even). Rounding is monotonic, so the largest rounded value is the
// rounded largest one.
template <class Layout>
double peakOf(const std::byte* piece, size_t samples) {
  if constexpr (Layout::kFloat) {
    return std::rint(static_cast<double>(largestMagnitude(piece, samples)) * 32767.0);
  } else {
    double peak = 0.0;
    for (size_t i = 0; i < samples; ++i) {
      const double v = std::abs(Layout::get(piece, i));
      if (v > peak) peak = v;
    }
    return peak;
  }
}

// Frame k of the piece gets the gain start - k * step, taken in double
// precision: each sample becomes the float nearest its product.
void rampFloat(std::byte* piece, size_t from, size_t frames, size_t channels, float start, float step) {
  for (size_t k = from; k < frames; ++k) {
    const double g = start - static_cast<double>(k) * step;
    for (size_t i = k * channels, last = i + channels; i < last; ++i)
      F32::putFloat(piece, i, static_cast<float>(g * F32::getFloat(piece, i)));
  }
}

// The same ramp for mono and stereo, four samples at a time. Each lane does
// the very operations of rampFloat (the gain from the frame number, the
// product in double, rounding to float), so the samples are the same; the
// processor just does four of them at once.
template <size_t Channels>
void rampFloatFours(std::byte* piece, size_t frames, float start, float step) {
  using Float4 = float __attribute__((vector_size(16)));
  using Double4 = double __attribute__((vector_size(32)));
  const double first = start, slope = step;
  const size_t samples = frames * Channels;
  size_t i = 0;
  // The frame number of each lane, counted up exactly (whole numbers in double).
  Double4 frame = {0.0, static_cast<double>(1 / Channels), static_cast<double>(2 / Channels),
                   static_cast<double>(3 / Channels)};
  for (; i + 4 <= samples; i += 4, frame += static_cast<double>(4 / Channels)) {
    const Double4 gain = first - frame * slope;
    Float4 x;
    std::memcpy(&x, piece + i * sizeof(float), sizeof x);
    const Float4 y = __builtin_convertvector(__builtin_convertvector(x, Double4) * gain, Float4);
    std::memcpy(piece + i * sizeof(float), &y, sizeof y);
  }
  rampFloat(piece, i / Channels, frames, Channels, start, step);
}

template <class Layout>
void normalizePiece(std::byte* piece, size_t bytes, const EffectFormat& format, NormalizerState& st) {
  const int bps = format.bits / 8;
  const size_t samples = bytes / Layout::kBytes;
  const size_t channels = static_cast<size_t>(format.channels);
  const size_t frames = samples / channels;

  const float maxGain = static_cast<float>(st.maxGainMilli / 1000.0);
  st.holdLimit = static_cast<int64_t>(
      std::rint(static_cast<double>(int64_t{format.channels} * format.rate * bps * st.holdMs) / 1000.0));

  const double peak = peakOf<Layout>(piece, samples);
  const double fullScale = Layout::kBits == 8 ? 128.0 : 32768.0;
  // Silence could take any gain.
  float wanted = peak == 0.0 ? maxGain : static_cast<float>(fullScale / peak * st.level);
  if (wanted > maxGain) wanted = maxGain;

  const float start = st.gain;
  float end;
  if (wanted < st.gain) {
    // Too loud for the current gain: down at once.
    st.holdCount = 0;
    st.gain = wanted;
    end = wanted;
  } else if (st.holdCount > st.holdLimit) {
    // Released: up by one gain per second of audio in the piece, but no
    // further than this piece can take (never above the maximum either).
    // Rising past it would push the piece's peak over the level, and over
    // full scale for loud material, until the next piece pulls it back.
    st.gain = static_cast<float>(st.gain + static_cast<double>(bytes) * (st.riseMilli / 1000.0) / format.rate /
                                               format.channels / bps);
    if (st.gain > wanted) st.gain = wanted;
    end = st.gain;
  } else {
    st.holdCount += static_cast<int64_t>(bytes);
    end = st.gain;
  }

  // A gain of exactly 1 throughout changes no sample.
  if (frames == 0 || (start == 1.0f && end == 1.0f)) return;
  // The change of gain is spread over the piece.
  const float step = static_cast<float>((static_cast<double>(start) - end) / static_cast<double>(frames));
  if constexpr (Layout::kFloat) {
    switch (channels) {
      case 1: rampFloatFours<1>(piece, frames, start, step); break;
      case 2: rampFloatFours<2>(piece, frames, start, step); break;
      default: rampFloat(piece, 0, frames, channels, start, step); break;
    }
  } else {
    for (size_t k = 0; k < frames; ++k) {
      const double g = start - static_cast<double>(k) * step;
      for (size_t i = k * channels, last = i + channels; i < last; ++i)
        putTruncated<Layout>(piece, i, g * Layout::get(piece, i));
    }
  }
}

}  // namespace

void normalize(void* data, size_t bytes, const EffectFormat& format, NormalizerState& state) {
  forEachPiece(data, bytes, format, [&](std::byte* piece, size_t pieceBytes) {
    withLayout(format.bits, [&](auto layout) { normalizePiece<decltype(layout)>(piece, pieceBytes, format, state); });
  });
}

}  // namespace sondrel::effects
