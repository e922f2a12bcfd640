/*
 * Builds the effects a conversion puts on a stream and the parameters they read. The chain owns
 * one Shared block, and every processor it adds holds a shared_ptr to it, so processors keep
 * working after the chain is gone. They read cutoffs, gain and level from atomics that the chain's
 * setters may change meanwhile. attachForConversion adds effects in a fixed order (filters,
 * equalizer, gain, normalizer), each only when its setting is on, capturing the settings into
 * Shared before adding the processor. handles_ records each processor's handle so detach can
 * remove it.
 */
#include "effects/effect_chain.h"

#include <atomic>
#include <optional>
#include <utility>

#include "effects/equalizer_bands.h"
#include "effects/gain.h"
#include "effects/normalizer.h"
#include "effects/pass_filters.h"
#include "effects/piece_dispatch.h"
#include "settings/settings_model.h"

namespace sondrel::effects {

// What the chain and its processors share. The parameters are atomic because
// a playing stream's processors read them on the playback thread while the
// options window sets them; the normalizer's state is the processing
// thread's, apart from its capture before the normalizer is attached.
struct EffectChain::Shared {
  explicit Shared(const EffectFormat& f) : format(f) {}
  const EffectFormat format;
  std::atomic<int> lowPassCutoff{0};
  std::atomic<int> highPassCutoff{0};
  std::atomic<int> bandLowerEdge{0};
  std::atomic<int> bandUpperEdge{0};
  std::atomic<float> gainFactor{1.0f};
  std::atomic<double> normalizeLevel{0.94};
  NormalizerState normalizer;
};

namespace {

// An Effect's value indexes handles_, one slot per effect.
size_t slot(Effect effect) { return static_cast<size_t>(effect); }

// When each conversion step attaches its effect; the steps and
// conversionEffectsOn ask the same questions.
constexpr std::pair<Effect, const char*> kFilterBoxes[] = {
    {Effect::LowPass, "clowpass"}, {Effect::HighPass, "chighpass"}, {Effect::BandPass, "cbandpass"}};
bool equalizerOn(const settings::SettingsModel& settings) { return settings.check("ceq"); }
// Gain counts as on at any nonzero slider position.
bool gainOn(const settings::SettingsModel& settings) { return settings.slider("bargain") != 0; }
bool normalizerOn(const settings::SettingsModel& settings) { return settings.check("cnorm"); }

// Only 8, 16 and 32 bits map to an equalizer layout; other depths give none, and attach then adds
// no equalizer.
std::optional<audio::SampleFormat> streamLayout(int bits) {
  switch (bits) {
    case 8: return audio::SampleFormat::U8;
    case 16: return audio::SampleFormat::S16;
    case 32: return audio::SampleFormat::F32;
    default: return std::nullopt;
  }
}

}  // namespace

// Asks the same questions as the Attach steps, so that a row read as untouched never has an effect
// attached.
bool conversionEffectsOn(const settings::SettingsModel& settings) {
  for (const auto& [filter, box] : kFilterBoxes)
    if (settings.check(box)) return true;
  return equalizerOn(settings) || gainOn(settings) || normalizerOn(settings);
}

EffectChain::EffectChain(const EffectFormat& format) : shared_(std::make_shared<Shared>(format)) {}

EffectChain::~EffectChain() = default;

const EffectFormat& EffectChain::format() const { return shared_->format; }

void EffectChain::attachForConversion(audio::Stream& stream, const settings::SettingsModel& settings) {
  AttachFilters(stream, settings);
  AttachEqualizer(stream, settings);
  AttachGain(stream, settings);
  AttachNormalizer(stream, settings);
}

void EffectChain::AttachFilters(audio::Stream& stream, const settings::SettingsModel& settings) {
  for (const auto& [filter, box] : kFilterBoxes) {
    if (!settings.check(box)) continue;
    capture(filter, settings);
    attach(filter, stream);
  }
}

void EffectChain::AttachEqualizer(audio::Stream& stream, const settings::SettingsModel& settings) {
  if (!equalizerOn(settings)) return;
  // Bands are sent only when attach returned a handle, which means the equalizer was created.
  if (attach(Effect::Equalizer, stream)) sendEqualizerBands(settings);
}

void EffectChain::AttachGain(audio::Stream& stream, const settings::SettingsModel& settings) {
  if (!gainOn(settings)) return;
  capture(Effect::Gain, settings);
  attach(Effect::Gain, stream);
}

void EffectChain::AttachNormalizer(audio::Stream& stream, const settings::SettingsModel& settings) {
  if (!normalizerOn(settings)) return;
  capture(Effect::Normalize, settings);
  attach(Effect::Normalize, stream);
}

void EffectChain::capture(Effect effect, const settings::SettingsModel& settings) {
  Shared& s = *shared_;
  switch (effect) {
    case Effect::LowPass: s.lowPassCutoff = settings.slider("barlowcut"); break;
    case Effect::HighPass: s.highPassCutoff = settings.slider("barhighcut"); break;
    case Effect::BandPass:
      s.bandLowerEdge = settings.slider("barbandlowcut");
      s.bandUpperEdge = settings.slider("barbandhighcut");
      break;
    case Effect::Equalizer: break;
    case Effect::Gain: s.gainFactor = gainFactor(settings.slider("bargain")); break;
    case Effect::Normalize:
      // spinnorm is a percentage, so 94 gives a level of 0.94. The normalizer's running state is
      // reset here, so each conversion starts from gain 1.
      s.normalizeLevel = settings.number("spinnorm") / 100.0;
      s.normalizer.maxGainMilli = 100000;
      s.normalizer.holdMs = 10;
      s.normalizer.riseMilli = 1000;
      s.normalizer.gain = 1.0f;
      break;
  }
}

int EffectChain::attach(Effect effect, audio::Stream& stream) {
  const EffectFormat& format = shared_->format;
  // An unsupported layout adds nothing and returns 0, leaving the handle slot as it was.
  if (!supportedLayout(format)) return 0;
  std::shared_ptr<Shared> s = shared_;
  audio::Processor processor;
  switch (effect) {
    case Effect::LowPass:
    case Effect::HighPass: {
      const bool low = effect == Effect::LowPass;
      // The mutable lambda keeps its own filter object with its state; only the cutoff comes from
      // Shared, read on every block, so a slider change applies from the next block.
      processor = [s, low, filter = PassFilter(low ? PassKind::Low : PassKind::High, format)](
                      void* data, size_t bytes) mutable {
        filter.process(data, bytes, (low ? s->lowPassCutoff : s->highPassCutoff).load(std::memory_order_relaxed));
      };
      break;
    }
    case Effect::BandPass:
      processor = [s, filter = BandPassFilter(format)](void* data, size_t bytes) mutable {
        filter.process(data, bytes, s->bandLowerEdge.load(std::memory_order_relaxed),
                       s->bandUpperEdge.load(std::memory_order_relaxed));
      };
      break;
    case Effect::Equalizer: {
      auto layout = streamLayout(format.bits);
      if (!layout) return 0;
      // Each attach replaces equalizer_, so equalizer() and sendEqualizerBands reach the newest
      // one, while an older processor keeps its own reference.
      equalizer_ = std::make_shared<audio::PeakingEqualizer>(*layout, format.rate, format.channels);
      processor = [eq = equalizer_](void* data, size_t bytes) { eq->process(data, bytes); };
      break;
    }
    case Effect::Gain:
      processor = [s](void* data, size_t bytes) {
        applyGain(data, bytes, s->format, s->gainFactor.load(std::memory_order_relaxed));
      };
      break;
    case Effect::Normalize:
      processor = [s](void* data, size_t bytes) {
        // The level is copied into the state on every block, so setNormalizeLevel takes effect
        // during playback.
        s->normalizer.level = s->normalizeLevel.load(std::memory_order_relaxed);
        normalize(data, bytes, s->format, s->normalizer);
      };
      break;
  }
  // The handle is both stored and returned; detach treats 0 as no processor.
  return handles_[slot(effect)] = stream.addProcessor(std::move(processor));
}

void EffectChain::detach(Effect effect, audio::Stream& stream) {
  int& h = handles_[slot(effect)];
  if (h != 0) stream.removeProcessor(h);
  // Zeroing the slot makes a second detach do nothing.
  h = 0;
}

int EffectChain::handle(Effect effect) const { return handles_[slot(effect)]; }

audio::PeakingEqualizer* EffectChain::equalizer() const { return equalizer_.get(); }

void EffectChain::sendEqualizerBands(const settings::SettingsModel& settings) {
  if (equalizer_) effects::sendEqualizerBands(*equalizer_, settings);
}

// Only the atomic changes; running normalize processors pick it up on their next block.
void EffectChain::setNormalizeLevel(double level) { shared_->normalizeLevel = level; }

}  // namespace sondrel::effects
