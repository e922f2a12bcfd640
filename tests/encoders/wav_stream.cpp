/*
 * Synthesises test signals for the encoder tests and measures what comes back. build fills each
 * frame with a tone and a linear sweep, optionally mixed with an extra tone, and quantises the
 * result to the layout's bit depth. It keeps both the float samples and the packed PCM bytes, so
 * decoded output can be compared against the exact quantised input. wavStream wraps those bytes in
 * a WAV header whose size fields can be forced to 0 or 0xFFFFFFFF. bestMatch finds the decoder's
 * delay by normalised correlation, and tonePower measures a single frequency with a Goertzel
 * filter.
 */
#include "encoders/wav_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "support/wav_synth.h"

namespace sondrel::test {

namespace {

// The phase is the integral of a frequency that rises linearly from `from` at t=0 to `to` at
// t=seconds. For seconds=2, from=300 and to=3000, the instantaneous frequency at t=1 is 300 +
// 2700·1/2 = 1650 Hz.
double sweep(double t, double seconds, double from, double to) {
  return std::sin(2 * std::numbers::pi * (from * t + (to - from) * t * t / (2 * seconds)));
}

TestSignal build(const PcmLayout& layout, double seconds, double extraHz, double extraAmplitude) {
  TestSignal signal;
  signal.layout = layout;
  signal.frames = static_cast<size_t>(seconds * layout.rate);
  // The sweep stops at 3000 Hz or 500 Hz below Nyquist, whichever is lower: 8000 Hz gives 3000,
  // and 6000 Hz gives 2500.
  const double top = std::min(3000.0, layout.rate / 2.0 - 500);
  // fullScale is 2^(bits-1)-1, for example 32767 for 16 bits. Without an extra tone the mix peaks
  // at 0.4+0.3=0.7 of that value.
  const double fullScale = std::ldexp(1.0, layout.bits - 1) - 1;
  std::vector<uint8_t> pcm;
  for (size_t i = 0; i < signal.frames; ++i) {
    const double t = static_cast<double>(i) / layout.rate;
    for (int c = 0; c < layout.channels; ++c) {
      // Even channels get 440 Hz with a rising sweep and odd channels get 660 Hz with a falling
      // sweep, so neighbouring channels differ and each channel is correlated on its own content.
      double v = c % 2 == 0 ? 0.4 * std::sin(2 * std::numbers::pi * 440 * t) + 0.3 * sweep(t, seconds, 300, top)
                            : 0.4 * std::sin(2 * std::numbers::pi * 660 * t) + 0.3 * sweep(t, seconds, top, 300);
      // Scaling the mix by 0.7 leaves headroom for the added tone.
      if (extraAmplitude > 0) v = 0.7 * v + extraAmplitude * std::sin(2 * std::numbers::pi * extraHz * t);
      const auto q = static_cast<int64_t>(std::lround(v * fullScale));
      // Dividing by 2^(bits-1) puts the float on the integer-PCM scale, so 16-bit q=16384 becomes
      // 0.5. Storing this exact value means the reference matches a lossless decode bit for bit.
      signal.samples.push_back(static_cast<float>(static_cast<double>(q) / (fullScale + 1)));
      appendSample(pcm, layout.bits, static_cast<int32_t>(q));
    }
  }
  signal.pcm.assign(pcm.begin(), pcm.end());
  return signal;
}

}  // namespace

TestSignal TestSignal::make(const PcmLayout& layout, double seconds) { return build(layout, seconds, 0, 0); }

TestSignal TestSignal::withTone(const PcmLayout& layout, double seconds, double hz, double amplitude) {
  return build(layout, seconds, hz, amplitude);
}

std::string TestSignal::wavStream(DataSize size) const {
  WavLayout header;
  header.extensible = layout.extensible;
  if (size != DataSize::Exact) {
    // Written before the length was known, the RIFF size says no more.
    header.useDataSizeOverride = header.useRiffSizeOverride = true;
    // Zero writes 0 into both size fields, and the other non-exact choice writes 0xFFFFFFFF.
    header.dataSizeOverride = header.riffSizeOverride = size == DataSize::Zero ? 0 : 0xFFFFFFFFu;
  }
  const PcmShape shape{layout.bits, layout.channels, static_cast<uint32_t>(layout.rate)};
  const std::vector<uint8_t> wav = makeWav(shape, std::vector<uint8_t>(pcm.begin(), pcm.end()), header);
  return {wav.begin(), wav.end()};
}

Match bestMatch(const std::vector<float>& reference, const std::vector<float>& decoded, int channels, long maxLag) {
  const long refFrames = static_cast<long>(reference.size()) / channels;
  const long decFrames = static_cast<long>(decoded.size()) / channels;
  auto correlation = [&](int channel, long lag, long from, long count) {
    double sxy = 0, sxx = 0, syy = 0;
    for (long i = from; i < from + count; ++i) {
      const long j = i + lag;
      // Reference frames shifted past either end of the decoded signal are skipped rather than
      // counted as silence, so padding or trimming by the decoder does not lower the score.
      if (j < 0 || j >= decFrames) continue;
      const double x = reference[static_cast<size_t>(i * channels + channel)];
      const double y = decoded[static_cast<size_t>(j * channels + channel)];
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
    // Returns the normalised cross-correlation in [-1, 1]. If either side is all zero or fully out
    // of range, it returns 0 instead of dividing by zero.
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
  };
  // The delay is found on a stretch of the first channel, then every channel
  // is judged over the whole signal at that delay.
  const long probeFrom = std::min(refFrames / 4, 8192L);
  // For 44100 frames the probe starts at 8192 and covers 8192 frames; for 1000 frames it starts at
  // 250 and covers the remaining 750.
  const long probeCount = std::min(refFrames - probeFrom, 8192L);
  // A correlation of -2 is below anything the lambda can return, so the first lag always replaces
  // it. Because the test is a strict >, ties keep the most negative lag.
  Match best{-2, 0};
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    const double c = correlation(0, lag, probeFrom, probeCount);
    if (c > best.correlation) best = {c, lag};
  }
  // The result reports the worst channel, so one bad channel fails the whole match.
  double worst = 1;
  for (int channel = 0; channel < channels; ++channel)
    worst = std::min(worst, correlation(channel, best.lag, 0, refFrames));
  return {worst, best.lag};
}

double tonePower(const std::vector<float>& samples, int channels, int rate, double hz) {
  // Goertzel's filter over the whole signal.
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  // Only channel 0 is filtered, because the loop steps through samples by the channel count.
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  for (size_t i = 0; i < frames; ++i) {
    const double s0 = samples[i * static_cast<size_t>(channels)] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude is divided by frames² so that it does not grow with length. A sine of
  // amplitude A on an exact bin gives roughly A²/4.
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (static_cast<double>(frames) * static_cast<double>(frames));
}

std::vector<float> floatsOf(const std::vector<uint8_t>& f32le) {
  std::vector<float> out(f32le.size() / 4);
  // Any trailing group of fewer than 4 bytes is dropped.
  std::memcpy(out.data(), f32le.data(), out.size() * 4);
  return out;
}

}  // namespace sondrel::test
