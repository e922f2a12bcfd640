// A source that plays chosen stretches of a stream one after the other, as if
// they were one piece: a selection of a song, a song without a selection, one
// track of a split. Each stretch starts and ends at its exact frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/source.h"
#include "audio/stream.h"

namespace sondrel::audio {

// Frames [first, end) of a stream; an end past the stream's end stops there.
struct FrameRange {
  int64_t first = 0;
  int64_t end = 0;
};

class StretchSource : public Source {
 public:
  // `inner` delivers float or 16-bit samples; the stretches come in the same
  // layout, so 16-bit integers pass through untouched. Empty and reversed
  // stretches are dropped; the others are played in the order given.
  StretchSource(std::unique_ptr<Stream> inner, std::vector<FrameRange> stretches);

  const SourceInfo& info() const override { return info_; }
  size_t readFrames(float* out, size_t maxFrames) override;
  bool deliverS16() override { return inner_->format() == SampleFormat::S16; }
  size_t readFramesS16(int16_t* out, size_t maxFrames) override;
  // `frame` counts over the joined stretches.
  bool seekFrame(int64_t frame) override;

 private:
  // Moves the inner stream to `offset` frames into stretch `index`.
  bool enter(size_t index, int64_t offset);
  // Up to maxFrames frames of the stretches in the inner stream's layout.
  size_t readInner(uint8_t* out, size_t maxFrames);

  std::unique_ptr<Stream> inner_;
  std::vector<FrameRange> stretches_;
  SourceInfo info_;
  size_t current_ = 0;
  int64_t left_ = 0;  // frames of the current stretch still to read
  bool entered_ = false;
  std::vector<int16_t> scratch_;
};

}  // namespace sondrel::audio
