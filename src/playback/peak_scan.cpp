/*
 * start ends any previous scan, sizes the column arrays and the bytes per column, and runs scan on
 * a thread. scan reads 0.02 s level blocks, keeps each channel's maximum, and stores it into a
 * column whenever the stream position reaches a new column. The owner reads the atomics while this
 * runs; stop raises stop_ and joins.
 */
#include "playback/peak_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/stream.h"

namespace sondrel::playback {
namespace {

// The level reader's 0..1 peak on the 16-bit scale of the bar.
int toFullScale(float level) {
  // A level of 0.5 gives 16384; levels above 1 are held at 32768.
  return static_cast<int>(std::clamp(std::lround(level * PeakScan::kFullScale), 0L, long{PeakScan::kFullScale}));
}

}  // namespace

PeakScan::~PeakScan() { stop(); }

void PeakScan::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
  stream_.reset();
}

double PeakScan::bytesToSeconds(int64_t bytes) const { return stream_ ? stream_->bytesToSeconds(bytes) : 0.0; }

void PeakScan::start(std::unique_ptr<audio::Stream> stream, int64_t startBytes, int64_t endBytes, int columns,
                     std::function<void()> finished) {
  // Assigning to a thread that is still joinable would terminate the program, so the old scan is
  // joined first.
  stop();
  stream_ = std::move(stream);
  columns_ = std::max(columns, 1);
  upper_ = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(columns_));
  lower_ = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(columns_));
  const int64_t end = endBytes > 0 ? endBytes : stream_->length();
  // With 500 columns, 5 s at 176400 bytes per second gives 1764; if 0.02 s is 3528 bytes, 3528
  // wins and 250 columns fill.
  bytesPerPixel_ = std::max<int64_t>(end - startBytes, 0) / columns_;
  // A row shorter than 0.02 s per column fills only the left part of the bar.
  bytesPerPixel_ = std::max({bytesPerPixel_, stream_->secondsToBytes(0.02), int64_t{1}});
  percent_ = 0;
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, startBytes, endBytes, done = std::move(finished)]() mutable {
    scan(startBytes, endBytes, std::move(done));
  });
}

void PeakScan::scan(int64_t startBytes, int64_t endBytes, std::function<void()> finished) {
  audio::Stream& stream = *stream_;
  std::atomic<bool> trackEnded{false};
  int syncId = 0;
  // trackEnded is local and captured by reference, so the sync is removed before scan returns.
  if (endBytes > 0) syncId = stream.addSync(audio::SyncKind::Position, endBytes, [&trackEnded] { trackEnded = true; });
  int column = 0;
  uint64_t lastPixel = 0;
  int maxLeft = 0, maxRight = 0;
  while (!stop_ && !trackEnded) {
    const std::vector<float> levels = stream.readLevels(0.02);
    if (!levels.empty()) {
      // A mono stream gives its one level to both halves.
      maxLeft = std::max(maxLeft, toFullScale(levels.front()));
      maxRight = std::max(maxRight, toFullScale(levels.size() > 1 ? levels[1] : levels.front()));
    }
    const bool ended = stream.ended() || levels.empty() || trackEnded;
    // At the end the pixel is pushed past every column, so the last maxima are stored and the loop
    // breaks.
    const uint64_t pixel =
        ended ? std::numeric_limits<uint64_t>::max()
              : static_cast<uint64_t>(std::max<int64_t>(stream.position() - startBytes, 0) / bytesPerPixel_);
    if (pixel > lastPixel) {
      ++column;
      if (column < columns_) {
        upper_[static_cast<size_t>(column)].store(maxLeft, std::memory_order_relaxed);
        lower_[static_cast<size_t>(column)].store(maxRight, std::memory_order_relaxed);
      }
      maxLeft = maxRight = 0;
      // Pixel 125 of 500 gives 25; the end gives 100.
      percent_.store(static_cast<int>(std::min<uint64_t>(pixel, static_cast<uint64_t>(columns_)) * 100 /
                                      static_cast<uint64_t>(columns_)),
                     std::memory_order_relaxed);
      if (pixel >= static_cast<uint64_t>(columns_)) break;
      lastPixel = pixel;
    }
  }
  if (syncId) stream.removeSync(syncId);
  // If stop_ is still false, the scan ended on its own, so only then is finished called, after
  // running_ drops.
  const bool reachedEnd = !stop_;
  running_ = false;
  if (reachedEnd && finished) finished();
}

}  // namespace sondrel::playback
