// SIGINT, SIGTERM and SIGHUP as a request to stop rather than a sudden end:
// while a StopSignals lives, they reach only a thread of its own, which tells
// the command (the converter stops its files, removes what is unfinished and
// ends its encoders; the player stops). The stop takes a moment at most; a
// program that must end at once is sent SIGKILL.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace sondrel::app {

class StopSignals {
 public:
  // Must be made before the command starts any thread: threads inherit the
  // blocked signals, so none of them is ended by one.
  explicit StopSignals(std::function<void(int signal)> onStop = {});
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked to stop, 0 while none has.
  int received() const { return received_; }
  // The exit code of a program stopped by that signal: 128 + its number.
  int exitCode() const { return 128 + received_; }
  // "SIGTERM" and so on.
  const char* name() const;

 private:
  void watch(std::stop_token stop);

  std::function<void(int)> onStop_;
  sigset_t signals_{};
  sigset_t previous_{};
  std::atomic<int> received_ = 0;
  std::jthread watcher_;
};

}  // namespace sondrel::app
