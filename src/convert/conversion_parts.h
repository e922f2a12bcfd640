// The pieces a conversion is made of, shared by the file and the disc-image
// conversions: the decoding side of a row and the writer of the output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/sample_format.h"
#include "audio/stream.h"
#include "convert/converter.h"

namespace sondrel::convert {

// Bytes read from the feed per step of the pump.
inline constexpr size_t kBlockBytes = 19200;

// The mixer's sample layout for an output depth: 8 and 16 bits as integers,
// more as float.
inline audio::SampleFormat mixerLayout(int bits) {
  if (bits == 8) return audio::SampleFormat::U8;
  if (bits == 16) return audio::SampleFormat::S16;
  return audio::SampleFormat::F32;
}

// Makes the output folder when it is missing; false when it cannot be made.
bool makeFolder(const std::string& folder);

// The decoding side of one file: its stream (until a mixer takes it), the
// stretch a cue track covers, and the source position, kept by a processor so
// that it stays known when a mixer owns (and at its end frees) the stream.
struct Converter::Source {
  std::unique_ptr<audio::Stream> stream;
  bool isCueTrack = false;
  int64_t partStart = 0, partEnd = 0;
  // The file bar runs from `progressFrom` to `progressTo` of the position.
  int64_t progressFrom = 0, progressTo = 0;
  std::shared_ptr<int64_t> position = std::make_shared<int64_t>(0);
  // Set by the stream when it reaches the end of a cue track.
  std::shared_ptr<bool> trackEnded = std::make_shared<bool>(false);

  int percentDone() const {
    const int64_t span = progressTo - progressFrom;
    const int64_t percent = span > 0 ? 100 * (*position - progressFrom) / span : 100;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
  }
};

// What receives the blocks: an encoder fed from the stream it is attached to,
// or the WMA file we write ourselves.
class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  // Takes a block just read from the feed; false once the writer has failed.
  virtual bool write(const uint8_t* data, size_t bytes, audio::SampleFormat format) = 0;
  // Completes the file; false when it could not be finished.
  virtual bool finish() = 0;
  // Why writing or finishing failed, in words for the user.
  virtual std::string failureReason() const = 0;
};

// "Encoder Write Data Error" naming the output and the cause.
std::string writeError(const OutputWriter& writer, const PendingOutput& file);

}  // namespace sondrel::convert
