/*
 * Measures the loudness and sample peak of the PCM an encoder is fed, through libebur128, and
 * turns them into ReplayGain track and album gains. `watch` hooks a meter onto a stream as a sink,
 * so it must be called before the stream delivers audio, and `trackGain` is only meaningful once
 * the feed is over. AlbumLoudness holds each album's meters from `begin` until its expected number
 * of tracks has arrived, then measures them together and lets them go.
 */
#include "convert/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace sondrel::convert {

// Owns the libebur128 handle and frees it in its destructor; copying is deleted so the handle is
// destroyed exactly once.
struct LoudnessMeter::State {
  ebur128_state* meter;
  explicit State(ebur128_state* m) : meter(m) {}
  ~State() { ebur128_destroy(&meter); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state, audio::SampleFormat format, int channels)
    : state_(std::move(state)), format_(format), channels_(channels) {}

LoudnessMeter::~LoudnessMeter() = default;

std::shared_ptr<LoudnessMeter> LoudnessMeter::watch(audio::Stream& feed) {
  // A layout with no channels or no rate gets no meter, and no sink is added to the feed.
  if (feed.channels() <= 0 || feed.rate() <= 0) return nullptr;
  ebur128_state* state = ebur128_init(static_cast<unsigned>(feed.channels()), static_cast<unsigned long>(feed.rate()),
                                      EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
  if (!state) return nullptr;
  std::shared_ptr<LoudnessMeter> meter(
      new LoudnessMeter(std::make_unique<State>(state), feed.format(), feed.channels()));
  // The sink holds the meter too: whichever of the two goes last frees it.
  feed.addSink([meter](const void* data, size_t bytes) { meter->add(data, bytes); });
  return meter;
}

void LoudnessMeter::add(const void* data, size_t bytes) {
  // Bytes past the last whole frame are ignored: S16 stereo has 4-byte frames, so 1026 bytes give
  // 256 frames and 2 bytes are dropped.
  const size_t frameBytes = static_cast<size_t>(channels_) * audio::bytesPerSample(format_);
  const size_t frames = bytes / frameBytes;
  if (frames == 0) return;
  if (format_ == audio::SampleFormat::S16) {
    // 16-bit samples go to the library as they are, with no conversion into scratch_.
    ebur128_add_frames_short(state_->meter, static_cast<const short*>(data), frames);
    return;
  }
  const size_t count = frames * static_cast<size_t>(channels_);
  scratch_.resize(count);
  if (format_ == audio::SampleFormat::U8) {
    const auto* in = static_cast<const uint8_t*>(data);
    // Unsigned 8-bit is centred on 128: 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
    for (size_t i = 0; i < count; ++i) scratch_[i] = (static_cast<float>(in[i]) - 128.0f) / 128.0f;
  } else {
    // The encoder gets integers: what lies beyond full scale is clipped there.
    const auto* in = static_cast<const float*>(data);
    // The NaN test comes first because std::clamp returns a NaN unchanged, as every comparison
    // with it is false.
    for (size_t i = 0; i < count; ++i) scratch_[i] = std::isnan(in[i]) ? 0.0f : std::clamp(in[i], -1.0f, 1.0f);
  }
  ebur128_add_frames_float(state_->meter, scratch_.data(), frames);
}

double LoudnessMeter::peak() const {
  double highest = 0;
  // The highest peak of all channels; a channel whose query fails is skipped, and 0 is returned
  // when none answers.
  for (int c = 0; c < channels_; ++c) {
    double p = 0;
    if (ebur128_sample_peak(state_->meter, static_cast<unsigned>(c), &p) == EBUR128_SUCCESS) highest = std::max(highest, p);
  }
  return highest;
}

std::optional<formats::Gain> LoudnessMeter::trackGain() const {
  double lufs = 0;
  // Silence measures as minus infinity and gives no gain; otherwise the gain is the reference
  // minus the loudness, so -10 LUFS gives -8 dB.
  if (ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) return std::nullopt;
  return formats::Gain{kReferenceLufs - lufs, peak()};
}

std::optional<formats::Gain> LoudnessMeter::albumGain(const std::vector<std::shared_ptr<LoudnessMeter>>& tracks) {
  std::vector<ebur128_state*> states;
  double highest = 0;
  for (const auto& track : tracks) {
    // Tracks whose meter could not be made are left out of both the loudness and the peak.
    if (!track) continue;
    states.push_back(track->state_->meter);
    highest = std::max(highest, track->peak());
  }
  double lufs = 0;
  if (states.empty() || ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS ||
      !std::isfinite(lufs))
    return std::nullopt;
  return formats::Gain{kReferenceLufs - lufs, highest};
}

void AlbumLoudness::begin(std::map<std::string, int> tracksPerAlbum) {
  // Everything from the previous command goes, the broken flags included; an album not listed here
  // is ignored by every other method.
  albums_.clear();
  for (auto& [album, count] : tracksPerAlbum) albums_[album].expected = count;
}

std::optional<formats::Gain> AlbumLoudness::addTrack(const std::string& album, std::shared_ptr<LoudnessMeter> meter) {
  const auto it = albums_.find(album);
  if (it == albums_.end()) return std::nullopt;
  Album& a = it->second;
  a.meters.push_back(std::move(meter));
  // With 3 expected, the first two calls return nothing and the third measures all three meters
  // together.
  if (a.broken || static_cast<int>(a.meters.size()) < a.expected) return std::nullopt;
  // Every track is in: the meters are no longer needed once the gain is known.
  const auto gain = LoudnessMeter::albumGain(a.meters);
  a.meters.clear();
  return gain;
}

void AlbumLoudness::addOutput(const std::string& album, const std::string& path, const audio::MediaLength& length) {
  if (const auto it = albums_.find(album); it != albums_.end()) it->second.outputs.push_back({path, length});
}

std::vector<AlbumLoudness::Output> AlbumLoudness::outputsOf(const std::string& album) const {
  const auto it = albums_.find(album);
  // An unknown album gives an empty list; a known one returns a copy of its outputs.
  return it == albums_.end() ? std::vector<Output>{} : it->second.outputs;
}

void AlbumLoudness::dropTrack(const std::string& album) {
  const auto it = albums_.find(album);
  if (it == albums_.end()) return;
  // The album stays broken until the next `begin`, so it gets no album gain however many tracks
  // arrive later.
  it->second.broken = true;
  it->second.meters.clear();
}

}  // namespace sondrel::convert
