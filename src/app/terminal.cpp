#include "app/terminal.h"

#include <algorithm>
#include <iostream>

#include <unistd.h>

namespace sondrel::app {

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void TerminalPort::showError(const std::string& text) { std::cerr << text << '\n'; }
void TerminalPort::showInfo(const std::string& text) { std::cerr << text << '\n'; }

TerminalProgress::TerminalProgress() : onTerminal_(stderrIsTerminal()) {}

void TerminalProgress::setCaption(const std::string& caption) {
  if (!onTerminal_) return;
  endLine();
  std::cerr << caption << '\n';
}

void TerminalProgress::setFileLabel(const std::string& text) {
  endLine();
  label_ = text;
}

void TerminalProgress::setFileProgress(int percent) {
  if (!onTerminal_ || percent == shown_) return;
  shown_ = percent;
  const int filled = std::clamp(percent, 0, 100) / 5;
  std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(20 - filled), ' ')
            << "] " << percent << "% " << label_ << std::flush;
  lineOpen_ = true;
}

void TerminalProgress::endLine() {
  if (lineOpen_) std::cerr << '\n';
  lineOpen_ = false;
  shown_ = -1;
}

}  // namespace sondrel::app
