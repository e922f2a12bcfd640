// Encoders fed by a stream: every block read from the stream, after its
// processors, goes to the encoder. A WAV file written by us, or an encoder
// program that reads a WAV stream on its standard input.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/stream.h"

namespace sondrel::audio {

class Encoder {
 public:
  virtual ~Encoder() = default;
  // True while the encoder takes data.
  virtual bool active() = 0;
  // Ends the output; true when the file is complete.
  virtual bool stop() = 0;
  // Why the encoder failed, in words for the user ("No space left on
  // device", "lame stopped with exit code 1: ..."); empty while it has not.
  virtual std::string failureReason() const = 0;
};

// How a program encoder is watched.
struct EncoderWatch {
  // An encoder that takes no input for this long (or does not end this long
  // after its input ended) has hung: it is stopped and the file fails.
  std::chrono::milliseconds stallLimit{std::chrono::seconds(60)};
  // Set from another thread to stop the encoder at once, its output unfinished.
  const std::atomic<bool>* abort = nullptr;
};

// Writes the stream into a WAV file; float samples become `floatBits`-bit
// integers. Null, with `whyNot` set, when the file cannot be made.
std::unique_ptr<Encoder> startWavFile(Stream& stream, const std::string& path, int floatBits, std::string* whyNot = nullptr);

// Starts the program of `commandLine` (split into arguments here, never run
// through a shell) in a process group of its own and feeds it a WAV stream.
// Whatever the encoder starts in turn goes with it when it is stopped. Null,
// with `whyNot` naming the program and the cause, when it cannot be started.
std::unique_ptr<Encoder> startProgram(Stream& stream, const std::string& commandLine, int floatBits,
                                      const EncoderWatch& watch = {}, std::string* whyNot = nullptr);

// Splits a command line into arguments: blanks separate them, double quotes
// group and are dropped.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

}  // namespace sondrel::audio
