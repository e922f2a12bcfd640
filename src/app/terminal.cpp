/*
 * Sends messages to stderr and, only when stderr was a terminal at construction, draws conversion
 * progress as one line rewritten in place; endLine closes that line so captions, labels and later
 * output start on a line of their own.
 */
#include "app/terminal.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <unistd.h>

namespace sondrel::app {

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void TerminalPort::showError(const std::string& text) { std::cerr << text << '\n'; }
void TerminalPort::showInfo(const std::string& text) { std::cerr << text << '\n'; }

std::string batchText(const convert::BatchProgress& batch) {
  if (batch.filesTotal <= 0) return {};
  std::ostringstream text;
  text << "  " << batch.filesDone << "/" << batch.filesTotal << " files";
  if (const double speed = batch.speed(); speed > 0) {
    text << std::fixed << std::setprecision(1) << ", " << speed << "x";
    // Rounded to whole seconds, then split: 101.6 seconds left gives 102, shown as 1:42.
    const auto left = static_cast<long long>(batch.secondsLeft() + 0.5);
    text << ", " << left / 60 << ":" << std::setw(2) << std::setfill('0') << left % 60 << " left";
  }
  return text.str();
}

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
  // A repeated percentage draws nothing; endLine sets shown_ back to -1 so the next percentage
  // draws again.
  if (!onTerminal_ || percent == shown_) return;
  shown_ = percent;
  // Twenty cells of five percent each: 47 fills 9, and the clamp limits only the bar, not the
  // printed number.
  const int filled = std::clamp(percent, 0, 100) / 5;
  std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(20 - filled), ' ')
            << "] " << percent << "% " << label_ << batchText(batch_) << "\x1b[K" << std::flush;
  lineOpen_ = true;
}

void TerminalProgress::endLine() {
  if (lineOpen_) std::cerr << '\n';
  lineOpen_ = false;
  shown_ = -1;
}

}  // namespace sondrel::app
