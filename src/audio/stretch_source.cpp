/*
 * Joins frame ranges of an inner Stream into one source. The constructor clips the ranges and
 * totals their length. enter() seeks the inner stream to a point in one range and records how many
 * frames remain there. readInner copies frames range by range, moving to the next range when the
 * current one runs out. Samples pass in the inner stream's own layout and are converted to float
 * only when a float read meets 16-bit data.
 */
#include "audio/stretch_source.h"

#include <algorithm>
#include <limits>

namespace sondrel::audio {

StretchSource::StretchSource(std::unique_ptr<Stream> inner, std::vector<FrameRange> stretches)
    : inner_(std::move(inner)) {
  const int align = inner_->blockAlign();
  const int64_t innerFrames = inner_->length() >= 0 && align > 0 ? inner_->length() / align : -1;
  int64_t total = 0;
  for (FrameRange r : stretches) {
    r.first = std::max<int64_t>(r.first, 0);
    if (innerFrames >= 0) r.end = std::min(r.end, innerFrames);
    if (r.end <= r.first) continue;
    stretches_.push_back(r);
    // An open end (the file's unknown end) leaves the total unknown.
    if (total >= 0) total = r.end == std::numeric_limits<int64_t>::max() ? -1 : total + (r.end - r.first);
  }
  info_.rate = inner_->rate();
  info_.channels = inner_->channels();
  info_.sourceBits = inner_->sourceBits();
  info_.frames = total;
}

bool StretchSource::enter(size_t index, int64_t offset) {
  current_ = index;
  entered_ = true;
  if (index >= stretches_.size()) {
    // An index past the last range stands for the end: nothing is left to read, and no seek is
    // made.
    left_ = 0;
    return true;
  }
  const FrameRange& r = stretches_[index];
  left_ = r.end - r.first - offset;
  return inner_->setPosition((r.first + offset) * inner_->blockAlign());
}

size_t StretchSource::readFrames(float* out, size_t maxFrames) {
  if (inner_->format() == SampleFormat::F32) return readInner(reinterpret_cast<uint8_t*>(out), maxFrames);
  if (inner_->format() != SampleFormat::S16) return 0;
  // A float reader of 16-bit stretches: the values convert exactly.
  scratch_.resize(maxFrames * static_cast<size_t>(info_.channels));
  const size_t got = readInner(reinterpret_cast<uint8_t*>(scratch_.data()), maxFrames);
  // Dividing by 32768 maps the 16-bit range onto -1..1.
  for (size_t i = 0, n = got * static_cast<size_t>(info_.channels); i < n; ++i) out[i] = scratch_[i] / 32768.0f;
  return got;
}

size_t StretchSource::readFramesS16(int16_t* out, size_t maxFrames) {
  return inner_->format() == SampleFormat::S16 ? readInner(reinterpret_cast<uint8_t*>(out), maxFrames) : 0;
}

size_t StretchSource::readInner(uint8_t* out, size_t maxFrames) {
  const auto align = static_cast<size_t>(inner_->blockAlign());
  size_t got = 0;
  // The first read seeks to the start of the first range if no seek came before it.
  if (!entered_ && !enter(0, 0)) return 0;
  while (got < maxFrames && current_ < stretches_.size()) {
    if (left_ <= 0) {
      // A failed seek into the next range ends this read with the frames it already has.
      if (!enter(current_ + 1, 0)) return got;
      continue;
    }
    const size_t want = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(maxFrames - got)));
    const size_t bytes = inner_->read(out + got * align, want * align);
    const size_t frames = bytes / align;
    if (frames == 0) {
      // The file ended inside this stretch: go on with the next one.
      left_ = 0;
      continue;
    }
    got += frames;
    left_ -= static_cast<int64_t>(frames);
  }
  return got;
}

bool StretchSource::seekFrame(int64_t frame) {
  if (frame < 0) return false;
  for (size_t i = 0; i < stretches_.size(); ++i) {
    const int64_t length = stretches_[i].end - stretches_[i].first;
    // For example, with ranges of 100 and 50 frames, frame 120 enters the second range at offset
    // 20.
    if (frame < length) return enter(i, frame);
    frame -= length;
  }
  // A frame past all ranges leaves the source at its end rather than failing.
  return enter(stretches_.size(), 0);
}

}  // namespace sondrel::audio
