#include "app/stop_signals.h"

#include <ctime>

namespace sondrel::app {

StopSignals::StopSignals(std::function<void(int)> onStop) : onStop_(std::move(onStop)) {
  sigemptyset(&signals_);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, s);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

StopSignals::~StopSignals() {
  watcher_.request_stop();
  watcher_.join();
  // A repeat of a signal already answered must not end the program now.
  if (received_) {
    timespec none{0, 0};
    while (sigtimedwait(&signals_, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

const char* StopSignals::name() const {
  switch (received_) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

void StopSignals::watch(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // A short wait, so that the end of the command is noticed too.
    timespec tick{0, 100'000'000};
    const int signal = sigtimedwait(&signals_, nullptr, &tick);
    // Only the first counts: a signal often comes twice (timeout and
    // service managers send it to the program and to its process group).
    if (signal > 0 && received_ == 0) {
      received_ = signal;
      if (onStop_) onStop_(signal);
    }
  }
}

}  // namespace sondrel::app
