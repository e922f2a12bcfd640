// The terminal as the core's front end: messages on stderr, and the progress
// of a conversion as a bar on stderr when a person is watching it.
#pragma once

#include <string>

#include "convert/progress_view.h"
#include "shell/user_port.h"

namespace sondrel::app {

class TerminalPort : public shell::UserPort {
 public:
  void showError(const std::string& text) override;
  void showInfo(const std::string& text) override;
  void setStatus(int, const std::string&) override {}
};

// Shows the caption and a bar with the file's percentage, the files done of
// the command, its speed against real time and the time left, but only on a
// terminal: a script reading stderr gets the errors alone.
class TerminalProgress : public convert::ProgressView {
 public:
  TerminalProgress();
  void setCaption(const std::string& caption) override;
  void setFileLabel(const std::string& text) override;
  void setFileProgress(int percent) override;
  void setTotalProgress(int) override {}
  int totalMaximum() const override { return maximum_; }
  void setTotalMaximum(int maximum) override { maximum_ = maximum; }
  bool isShowing() const override { return true; }
  void showProgress() override {}
  void setBatchProgress(const convert::BatchProgress& progress) override { batch_ = progress; }
  // Ends the bar's line, so that what follows starts on a line of its own.
  void endLine();

 private:
  bool onTerminal_;
  std::string label_;
  int maximum_ = 0;
  int shown_ = -1;
  bool lineOpen_ = false;
  convert::BatchProgress batch_;
};

// "  2/3 files, 12.4x, 0:41 left" for the end of the progress line.
std::string batchText(const convert::BatchProgress& batch);

// Whether stderr is a terminal a person watches.
bool stderrIsTerminal();

}  // namespace sondrel::app
