/*
 * Tracks the per-file progress of one command. start replaces the file list and restarts the
 * clock, progress and finish update one entry by its index, and facts sums the entries into a
 * BatchProgress, weighting each file's fraction by its seconds.
 */
#include "convert/batch_meter.h"

#include <algorithm>

namespace sondrel::convert {

void BatchMeter::start(std::vector<std::string> names, std::vector<double> seconds) {
  files_.clear();
  for (size_t i = 0; i < names.size(); ++i)
    files_.push_back({std::move(names[i]), i < seconds.size() ? std::max(seconds[i], 0.0) : 0.0});
  started_ = std::chrono::steady_clock::now();
}

void BatchMeter::progress(size_t file, double fraction) {
  if (file >= files_.size() || files_[file].done) return;
  files_[file].running = true;
  files_[file].fraction = std::clamp(fraction, 0.0, 1.0);
}

void BatchMeter::finish(size_t file) {
  if (file >= files_.size()) return;
  files_[file].running = false;
  files_[file].done = true;
  files_[file].fraction = 1.0;
}

BatchProgress BatchMeter::facts() const {
  BatchProgress facts;
  facts.filesTotal = static_cast<int>(files_.size());
  for (const File& f : files_) {
    facts.filesDone += f.done ? 1 : 0;
    facts.secondsTotal += f.seconds;
    facts.secondsDone += f.seconds * f.fraction;
    if (f.running) facts.running.push_back(f.name);
  }
  facts.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  return facts;
}

}  // namespace sondrel::convert
