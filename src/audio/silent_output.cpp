// Playback without a sound device: a thread pulls one block per block's
// duration and drops it, so positions, the spectrum and the end of a file
// move as they would with a device.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output.h"

namespace sondrel::audio {
namespace {

class SilentOutput : public Output {
 public:
  SilentOutput(const DeviceLayout& layout, OutputPull pull)
      : pull_(std::move(pull)),
        block_(static_cast<size_t>(layout.blockFrames) * static_cast<size_t>(layout.channels) *
               static_cast<size_t>(bytesPerSample(layout.format))),
        period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(layout.blockFrames) / layout.rate))),
        thread_([this] { run(); }) {}

  ~SilentOutput() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  bool start() override {
    {
      std::lock_guard lock(mutex_);
      running_ = true;
      next_ = std::chrono::steady_clock::now();
    }
    wake_.notify_all();
    return true;
  }

  void pause() override {
    std::lock_guard lock(mutex_);
    running_ = false;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!running_) {
        wake_.wait(lock, [this] { return quit_ || running_; });
        continue;
      }
      lock.unlock();
      pull_(block_.data(), block_.size());
      lock.lock();
      next_ += period_;
      wake_.wait_until(lock, next_, [this] { return quit_ || !running_; });
    }
  }

  OutputPull pull_;
  std::vector<uint8_t> block_;
  std::chrono::steady_clock::duration period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  bool quit_ = false;
  std::chrono::steady_clock::time_point next_;
  std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace

std::unique_ptr<Output> openSilentOutput(const DeviceLayout& layout, OutputPull pull) {
  if (layout.channels < 1 || layout.rate <= 0 || layout.blockFrames <= 0) return nullptr;
  return std::make_unique<SilentOutput>(layout, std::move(pull));
}

}  // namespace sondrel::audio
