// What a conversion shows while it runs: the progress window of the desktop
// program, a progress line on a terminal, or a recorder in the tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace sondrel::convert {

// How far a command has come, in files and in seconds of the sources' audio,
// and which files convert at this moment: enough for a view to say "2 of 3",
// how many times faster than real time it goes and how long is left.
struct BatchProgress {
  int filesDone = 0;  // converted or failed
  int filesTotal = 0;
  double secondsDone = 0;
  double secondsTotal = 0;
  std::vector<std::string> running;  // file names, in list order
  double elapsed = 0;                // seconds since the command started

  // How many seconds of audio go through in one second; 0 before any has.
  double speed() const { return elapsed > 0 && secondsDone > 0 ? secondsDone / elapsed : 0; }
  // At that speed, the seconds until the last file is done; below 0 while
  // it cannot be told yet.
  double secondsLeft() const {
    const double rate = speed();
    return rate > 0 ? std::max(secondsTotal - secondsDone, 0.0) / rate : -1;
  }
};

class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setFileLabel(const std::string& text) = 0;  // "Convert File:" + name
  virtual void setFileProgress(int percent) = 0;           // 0..100, clamped by the view
  virtual void setTotalProgress(int position) = 0;         // 0..maximum, clamped by the view
  virtual int totalMaximum() const = 0;
  virtual void setTotalMaximum(int maximum) = 0;
  virtual bool isShowing() const = 0;
  virtual void showProgress() = 0;
  // Told whenever the command moves on; a view that shows none of it need
  // not listen.
  virtual void setBatchProgress(const BatchProgress&) {}
};

}  // namespace sondrel::convert
