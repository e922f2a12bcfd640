// SIGTERM (a log-out, a shutdown, `kill`) and SIGINT (Ctrl-C in the terminal
// that started the program) end the desktop program the way closing its
// window does, from its own event loop: a signal handler may do next to
// nothing, so it only wakes the loop, which then runs `close`.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace sondrel::gui {

class QuitOnSignals : public QObject {
  Q_OBJECT
 public:
  // Takes SIGTERM and SIGINT over from whatever handled them (the sound
  // library installs handlers of its own that only queue an event nobody
  // reads). One object at a time; the handlers go back to the default when
  // it goes.
  explicit QuitOnSignals(std::function<void()> close, QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // False when the handlers could not be installed.
  bool installed() const { return notifier_ != nullptr; }

 private:
  void signalArrived();

  std::function<void()> close_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sondrel::gui
