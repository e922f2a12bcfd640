#include "gui/quit_on_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace sondrel::gui {
namespace {

// A handler runs outside any object and may only touch what is safe in a
// signal: the write end of the pipe, kept here while an object is installed.
std::atomic<int> wakePipe{-1};

void wakeLoop(int) {
  const int saved = errno;
  const int fd = wakePipe.load();
  const char byte = 1;
  if (fd >= 0) [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  errno = saved;
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {
  if (wakePipe.load() >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::signalArrived);
  wakePipe.store(pipe_[1]);
  setHandler(SIGTERM, wakeLoop);
  setHandler(SIGINT, wakeLoop);
}

QuitOnSignals::~QuitOnSignals() {
  if (!notifier_) return;
  setHandler(SIGTERM, SIG_DFL);
  setHandler(SIGINT, SIG_DFL);
  wakePipe.store(-1);
  delete notifier_;
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void QuitOnSignals::signalArrived() {
  char bytes[16];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  if (close_) close_();
}

}  // namespace sondrel::gui
