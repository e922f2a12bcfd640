#include "effects/normalizer.h"

#include <algorithm>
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

// The largest magnitude in the piece, as the samples hold it.
template <class Layout>
double largestOf(const std::byte* piece, size_t samples) {
  if constexpr (Layout::kFloat) {
    return largestMagnitude(piece, samples);
  } else {
    double peak = 0.0;
    for (size_t i = 0; i < samples; ++i) {
      const double v = std::abs(Layout::get(piece, i));
      if (v > peak) peak = v;
    }
    return peak;
  }
}

// The largest magnitude on the scale the wanted gain is taken against: 8-bit
// and 16-bit values as they are; floats times 32767, rounded (ties to even).
// Rounding is monotonic, so the largest rounded value is the rounded largest
// one.
template <class Layout>
double peakScaleOf(double largest) {
  if constexpr (Layout::kFloat) return std::rint(largest * 32767.0);
  else return largest;
}

// The first frame that a falling ramp (frame k at start - k * step) would
// lift above `aim`, the loudest the piece may come out; `frames` when none
// would. The ramp's gain only falls, so a stretch whose loudest sample stays
// within the aim at the stretch's first gain is passed over whole, and only
// a stretch that might overshoot is looked at frame by frame.
template <class Layout>
size_t firstOvershoot(const std::byte* piece, size_t frames, size_t channels, float start, float step, double aim) {
  constexpr size_t kStretch = 64;
  for (size_t from = 0; from < frames; from += kStretch) {
    const size_t to = std::min(frames, from + kStretch);
    const double firstGain = start - static_cast<double>(from) * step;
    if (largestOf<Layout>(piece + from * channels * Layout::kBytes, (to - from) * channels) * firstGain <= aim)
      continue;
    for (size_t k = from; k < to; ++k) {
      const double g = start - static_cast<double>(k) * step;
      for (size_t i = k * channels, last = i + channels; i < last; ++i)
        if (std::abs(Layout::get(piece, i)) * g > aim) return k;
    }
  }
  return frames;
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

// Samples `from` to `to` take one gain. The product of two floats is exact in
// double, so the float product is the same nearest float the ramp gives.
void holdFloat(std::byte* piece, size_t from, size_t to, float gain) {
  for (size_t i = from; i < to; ++i) F32::putFloat(piece, i, F32::getFloat(piece, i) * gain);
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

  const double largest = largestOf<Layout>(piece, samples);
  const double peak = peakScaleOf<Layout>(largest);
  const double fullScale = Layout::kBits == 8 ? 128.0 : 32768.0;
  // Silence could take any gain.
  float wanted = peak == 0.0 ? maxGain : static_cast<float>(fullScale / peak * st.level);
  if (wanted > maxGain) wanted = maxGain;
  if constexpr (Layout::kFloat) {
    // Floats are measured against 32767 but reach full scale at 1.0: at a
    // level near 100 % the wanted gain could lift the peak a hair past it.
    if (largest * wanted > 1.0) {
      wanted = static_cast<float>(1.0 / largest);
      if (largest * wanted > 1.0) wanted = std::nextafter(wanted, 0.0f);
    }
  }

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
  // The change of gain is spread over the piece. A falling gain must have
  // come down before the loud samples that made it fall: a ramp that reached
  // them first would lift them past the level, up to several times full scale
  // after a quiet passage. So the fall ends at the first frame the even
  // spread would lift above the piece's loudest sample at the new gain, and
  // from there on the new gain holds. Rising or steady gains never exceed the
  // wanted gain, so they keep the even spread.
  float step = static_cast<float>((static_cast<double>(start) - end) / static_cast<double>(frames));
  size_t rampFrames = frames;
  if (end < start) {
    rampFrames = firstOvershoot<Layout>(piece, frames, channels, start, step, largest * end);
    if (rampFrames < frames && rampFrames > 0)
      step = static_cast<float>((static_cast<double>(start) - end) / static_cast<double>(rampFrames));
  }
  if constexpr (Layout::kFloat) {
    switch (channels) {
      case 1: rampFloatFours<1>(piece, rampFrames, start, step); break;
      case 2: rampFloatFours<2>(piece, rampFrames, start, step); break;
      default: rampFloat(piece, 0, rampFrames, channels, start, step); break;
    }
    holdFloat(piece, rampFrames * channels, frames * channels, end);
  } else {
    for (size_t k = 0; k < frames; ++k) {
      const double g = k < rampFrames ? start - static_cast<double>(k) * step : static_cast<double>(end);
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
