// The effects of the playing stream: which are attached at its start, in the
// playback order, and how each setting of the DSP and Equalizer pages reaches
// them while it plays.
#pragma once

#include <memory>

#include "playback/stream_effects.h"

namespace sondrel::settings {
class SettingsModel;
}

namespace sondrel::session {

// The player's effects, read from `settings` (which must outlive them).
playback::StreamEffectsFactory playbackEffects(const settings::SettingsModel& settings);

}  // namespace sondrel::session
