/*
 * Builds the effects of one playing stream from the settings. The factory hands each new stream a
 * PlaybackEffects holding an EffectChain made for that stream's format. attachAll sets up the
 * equalizer, the gain, the three filters and the normalizer in that order, and settingChanged
 * turns each control name into the matching change on the same chain. Only the normalizer's
 * failure to attach is reported back.
 */
#include "session/playback_effects.h"

#include "audio/stream.h"
#include "effects/effect_chain.h"
#include "effects/equalizer_bands.h"
#include "settings/settings_model.h"

namespace sondrel::session {
namespace {

using effects::Effect;

const char* boxOf(Effect filter) {
  switch (filter) {
    case Effect::LowPass: return "clowpass";
    case Effect::HighPass: return "chighpass";
    // Any effect other than LowPass and HighPass, BandPass included, maps to the band-pass box.
    default: return "cbandpass";
  }
}

class PlaybackEffects : public playback::StreamEffects {
 public:
  PlaybackEffects(const settings::SettingsModel& settings, const audio::Stream& stream)
      : settings_(settings), chain_(effects::EffectFormat::of(stream)) {}

  bool attachAll(audio::Stream& stream) override {
    setPlayEqualizer(stream);
    setPlayGain(stream);
    setPlayFilter(stream, Effect::BandPass);
    setPlayFilter(stream, Effect::HighPass);
    setPlayFilter(stream, Effect::LowPass);
    // Only the normalizer's outcome is returned; the earlier steps report nothing.
    return setPlayNormalizer(stream);
  }

  bool settingChanged(audio::Stream& stream, const std::string& control) override {
    // Only "cnorm" can report a failure; every other control returns true, and a name matching
    // none of these, nor eq1 to eq10, changes nothing.
    if (control == "cnorm") return setPlayNormalizer(stream);
    if (control == "spinnorm") setNormalizeLevel();
    else if (control == "clowpass") toggleFilter(stream, Effect::LowPass);
    else if (control == "chighpass") toggleFilter(stream, Effect::HighPass);
    else if (control == "cbandpass") toggleFilter(stream, Effect::BandPass);
    else if (control == "barlowcut") setPlayFilter(stream, Effect::LowPass);
    else if (control == "barhighcut") setPlayFilter(stream, Effect::HighPass);
    else if (control == "barbandlowcut" || control == "barbandhighcut") setPlayFilter(stream, Effect::BandPass);
    else if (control == "ceq") setPlayEqualizer(stream);
    else if (control == "bargain") setPlayGain(stream);
    else if (const int band = bandOf(control); band >= 0) setEqBand(band);
    return true;
  }

 private:
  // eq1 .. eq10 name bands 0 .. 9; -1 for any other control.
  static int bandOf(const std::string& control) {
    // "eq10" gives band 9; the names are compared as whole strings, so "eq01" gives -1.
    for (int band = 0; band < 10; ++band)
      if (control == "eq" + std::to_string(band + 1)) return band;
    return -1;
  }

  void setPlayEqualizer(audio::Stream& stream) {
    // One equalizer at a time: ticking the box again replaces it.
    chain_.detach(Effect::Equalizer, stream);
    // The detach above runs first, so unticking the box removes a running equalizer before this
    // return.
    if (!settings_.check("ceq")) return;
    // The bands are sent only when the attach succeeded.
    if (chain_.attach(Effect::Equalizer, stream)) chain_.sendEqualizerBands(settings_);
  }

  void setPlayGain(audio::Stream& stream) {
    // While playing, the gain follows its slider only with the equalizer on;
    // turning the equalizer off leaves it as it was.
    if (!settings_.check("ceq")) return;
    chain_.capture(Effect::Gain, settings_);
    if (!chain_.handle(Effect::Gain)) chain_.attach(Effect::Gain, stream);
  }

  void setPlayFilter(audio::Stream& stream, Effect filter) {
    // A running filter takes its new parameters from its next block on; it
    // is not started again from rest, which would click.
    if (!settings_.check(boxOf(filter))) return;
    chain_.capture(filter, settings_);
    if (!chain_.handle(filter)) chain_.attach(filter, stream);
  }

  void toggleFilter(audio::Stream& stream, Effect filter) {
    // Unlike setPlayFilter, an unticked box here detaches the filter; a slider moved while its box
    // is unticked attaches nothing.
    if (!settings_.check(boxOf(filter))) {
      chain_.detach(filter, stream);
      return;
    }
    chain_.capture(filter, settings_);
    if (!chain_.handle(filter)) chain_.attach(filter, stream);
  }

  bool setPlayNormalizer(audio::Stream& stream) {
    // No block is being normalized meanwhile, so its state may be reset.
    chain_.capture(Effect::Normalize, settings_);
    chain_.detach(Effect::Normalize, stream);
    // With the box unticked, the normalizer stays detached and that counts as success.
    if (!settings_.check("cnorm")) return true;
    // A zero handle from attach means the normalizer could not be attached.
    return chain_.attach(Effect::Normalize, stream) != 0;
  }

  void setNormalizeLevel() {
    // Does nothing while no normalizer is attached; a spin value of 95 becomes a level of 0.95.
    if (chain_.handle(Effect::Normalize)) chain_.setNormalizeLevel(settings_.number("spinnorm") / 100.0);
  }

  void setEqBand(int band) {
    // Needs the equalizer box ticked and an equalizer on the chain; only the one moved band is
    // changed.
    if (!settings_.check("ceq") || !chain_.equalizer()) return;
    chain_.equalizer()->setBand(effects::equalizerBand(band, settings_.slider("eq" + std::to_string(band + 1))));
  }

  const settings::SettingsModel& settings_;
  effects::EffectChain chain_;
};

}  // namespace

playback::StreamEffectsFactory playbackEffects(const settings::SettingsModel& settings) {
  // The settings are captured by reference, and each call makes a fresh chain for the stream it is
  // given.
  return [&settings](const audio::Stream& stream) -> std::unique_ptr<playback::StreamEffects> {
    return std::make_unique<PlaybackEffects>(settings, stream);
  };
}

}  // namespace sondrel::session
