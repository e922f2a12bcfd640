// What the player needs from the effects, without knowing them: someone
// attaches them to each new stream and makes them follow the settings while
// it plays. The session supplies it (the effects live on a floor beside this
// one). Every call comes with the player's lock held, so the output's thread
// is never inside a block meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sondrel::audio {
class Stream;
}

namespace sondrel::playback {

class StreamEffects {
 public:
  virtual ~StreamEffects() = default;
  // The stream is about to play: attach what the settings ask for. False
  // when the normalizer could not be attached.
  virtual bool attachAll(audio::Stream& stream) = 0;
  // A setting took a new value while `stream` plays. False when the
  // normalizer could not be attached.
  virtual bool settingChanged(audio::Stream& stream, const std::string& control) = 0;
};

// Makes the effects of one stream.
using StreamEffectsFactory = std::function<std::unique_ptr<StreamEffects>(const audio::Stream& stream)>;

}  // namespace sondrel::playback
