// The peak scan behind "Cut Audio": a worker thread decodes a row on its own
// stream and fills one left and one right peak per column of the position
// bar, while the window draws whatever has been filled so far.
//
// Threads: start(), stop() and the destructor are called on the owning
// thread; the scan writes the peaks and its progress as atomics, so the owner
// may read them at any time. `finished` runs on the scan's thread once the
// scan has reached its end (not when it is stopped).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace sondrel::audio {
class Stream;
}

namespace sondrel::playback {

class PeakScan {
 public:
  static constexpr int kFullScale = 32768;

  PeakScan() = default;
  ~PeakScan();
  PeakScan(const PeakScan&) = delete;
  PeakScan& operator=(const PeakScan&) = delete;

  // Stops any scan still running, then scans `stream` from `startBytes` (where
  // it stands) to `endBytes` (0: to the end of the file) into `columns`
  // columns. The stream stays here after the scan, for turning the selection
  // into seconds.
  void start(std::unique_ptr<audio::Stream> stream, int64_t startBytes, int64_t endBytes, int columns,
             std::function<void()> finished);
  // Ends a running scan and waits for its thread, then frees the stream.
  void stop();

  bool running() const { return running_.load(); }
  bool hasStream() const { return stream_ != nullptr; }
  int columns() const { return columns_; }
  // Stream bytes one column stands for; 0 before the first scan.
  int64_t BytesPerPixel() const { return bytesPerPixel_; }
  // Peaks of column i, 0 to kFullScale; 0 for columns not reached yet.
  int UpperPeaks(int i) const {
    return inRange(i) ? upper_[static_cast<size_t>(i)].load(std::memory_order_relaxed) : 0;
  }
  int LowerPeaks(int i) const {
    return inRange(i) ? lower_[static_cast<size_t>(i)].load(std::memory_order_relaxed) : 0;
  }
  // The last column reached, as a share of the columns (0..100).
  int percent() const { return percent_.load(std::memory_order_relaxed); }
  // Seconds of `bytes` of the scanned stream's layout.
  double bytesToSeconds(int64_t bytes) const;

 private:
  bool inRange(int i) const { return i >= 0 && i < columns_; }
  void scan(int64_t startBytes, int64_t endBytes, std::function<void()> finished);

  std::unique_ptr<audio::Stream> stream_;
  std::unique_ptr<std::atomic<int>[]> upper_;
  std::unique_ptr<std::atomic<int>[]> lower_;
  int columns_ = 0;
  int64_t bytesPerPixel_ = 0;
  std::atomic<int> percent_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace sondrel::playback
