// ReplayGain 2.0 while a file is converted: the loudness (EBU R128, through
// libebur128) and the highest sample of exactly what the encoder is fed,
// measured as it goes by, so no file is decoded twice. An album's gain is
// the loudness of all its tracks together, measured from the same meters.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/media_length.h"
#include "audio/stream.h"
#include "formats/tag_extras.h"

namespace sondrel::convert {

// ReplayGain 2.0's reference loudness.
inline constexpr double kReferenceLufs = -18.0;

class LoudnessMeter {
 public:
  // Measures every block `feed` gives its encoder from now on (after the
  // effects), as the encoder receives it: clipped at full scale. Null when
  // the layout cannot be measured.
  static std::shared_ptr<LoudnessMeter> watch(audio::Stream& feed);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // The track's gain and peak once the feed is over; nothing for audio with
  // no loudness to speak of (silence, or too short to measure).
  std::optional<formats::Gain> trackGain() const;

  // The gain of tracks heard as one: their loudness together, the highest
  // of their peaks. Nothing when none of them can be measured.
  static std::optional<formats::Gain> albumGain(const std::vector<std::shared_ptr<LoudnessMeter>>& tracks);

 private:
  struct State;  // libebur128's, which cannot be named ahead of its header
  LoudnessMeter(std::unique_ptr<State> state, audio::SampleFormat format, int channels);
  void add(const void* data, size_t bytes);
  double peak() const;

  std::unique_ptr<State> state_;
  audio::SampleFormat format_;
  int channels_;
  std::vector<float> scratch_;
};

// The tracks of each album of a command (a source folder, or a cue sheet),
// so that the album gain can be worked out when its last track is done.
class AlbumLoudness {
 public:
  // A command starts: how many tracks of each album it converts.
  void begin(std::map<std::string, int> tracksPerAlbum);
  // A track of `album` was measured. When it is the album's last, the album
  // gain (to be written into every track, this one included).
  std::optional<formats::Gain> addTrack(const std::string& album, std::shared_ptr<LoudnessMeter> meter);
  // Where the track just added went, and the audio its check found there;
  // the outputs of the album written so far.
  struct Output {
    std::string path;
    audio::MediaLength length;
  };
  void addOutput(const std::string& album, const std::string& path, const audio::MediaLength& length);
  std::vector<Output> outputsOf(const std::string& album) const;
  // A track of `album` failed or was cancelled: the album is not whole and
  // gets no album gain.
  void dropTrack(const std::string& album);

 private:
  struct Album {
    int expected = 0;
    bool broken = false;
    std::vector<std::shared_ptr<LoudnessMeter>> meters;
    std::vector<Output> outputs;
  };
  std::map<std::string, Album> albums_;
};

}  // namespace sondrel::convert
