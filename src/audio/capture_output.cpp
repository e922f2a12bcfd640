/*
 * Stands in for an audio device: the factory's function stores a player's pull callback and layout
 * in the shared State and returns an Output whose start and pause only flip the running flag, and
 * whose destruction clears both. pump then calls that pull itself and appends each block to the
 * heard bytes. The factory holds State weakly and each output holds it strongly, so a factory call
 * after the CaptureOutput is gone returns no output.
 */
#include "audio/capture_output.h"

namespace sondrel::audio {

struct CaptureOutput::State {
  OutputPull pull;  // empty while no output is open
  DeviceLayout layout;
  bool running = false;
  std::vector<uint8_t> heard;
};

namespace {

class CapturedOutput : public Output {
 public:
  explicit CapturedOutput(std::shared_ptr<void> owner, bool* running, OutputPull* pull)
      : owner_(std::move(owner)), running_(running), pull_(pull) {}
  ~CapturedOutput() override {
    *pull_ = nullptr;
    *running_ = false;
  }
  bool start() override { return *running_ = true; }
  void pause() override { *running_ = false; }

 private:
  std::shared_ptr<void> owner_;  // keeps the state alive as long as the output
  bool* running_;
  OutputPull* pull_;
};

}  // namespace

CaptureOutput::CaptureOutput() : state_(std::make_shared<State>()) {}
CaptureOutput::~CaptureOutput() = default;

OutputFactory CaptureOutput::factory() {
  std::weak_ptr<State> weak = state_;
  return [weak](const DeviceLayout& layout, OutputPull pull) -> std::unique_ptr<Output> {
    auto state = weak.lock();
    if (!state) return nullptr;
    state->pull = std::move(pull);
    state->layout = layout;
    state->running = false;
    return std::make_unique<CapturedOutput>(state, &state->running, &state->pull);
  };
}

size_t CaptureOutput::pump(size_t frames) {
  State& s = *state_;
  if (!s.pull || !s.running) return 0;
  // Bytes for the block: 256 frames of 2 channels at 2-byte samples make 1024.
  const size_t bytes = frames * static_cast<size_t>(s.layout.channels) * static_cast<size_t>(bytesPerSample(s.layout.format));
  const size_t at = s.heard.size();
  // Grown first, so pull writes straight into the kept bytes.
  s.heard.resize(at + bytes);
  s.pull(s.heard.data() + at, bytes);
  return bytes;
}

bool CaptureOutput::isOpen() const { return static_cast<bool>(state_->pull); }
bool CaptureOutput::isRunning() const { return state_->pull && state_->running; }
const DeviceLayout& CaptureOutput::layout() const { return state_->layout; }
const std::vector<uint8_t>& CaptureOutput::heard() const { return state_->heard; }
void CaptureOutput::clearHeard() { state_->heard.clear(); }

}  // namespace sondrel::audio
