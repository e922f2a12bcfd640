#include "app/stop_signals.h"

#include <unistd.h>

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
    if (signal <= 0) continue;
    if (received_ == 0) {
      received_ = signal;
      if (onStop_) onStop_(signal);
      continue;
    }
    // Asked twice: end now, the way the signal ends a program.
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
  }
}

}  // namespace sondrel::app
