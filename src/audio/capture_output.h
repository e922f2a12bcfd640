// An output that moves only when told to and keeps everything it was handed:
// tests (and the benchmark) hear exactly what a player plays, block by block,
// on their own thread and without a device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/output.h"

namespace sondrel::audio {

class CaptureOutput {
 public:
  CaptureOutput();
  ~CaptureOutput();
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;

  // Makes the outputs a player opens; each replaces the one before.
  OutputFactory factory();

  // Pulls one block of `frames` from the open output, as a device would, and
  // keeps it. Nothing happens while no output is open or it is paused;
  // returns the bytes pulled.
  size_t pump(size_t frames);
  bool isOpen() const;
  bool isRunning() const;
  const DeviceLayout& layout() const;

  const std::vector<uint8_t>& heard() const;
  void clearHeard();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace sondrel::audio
