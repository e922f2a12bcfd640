// Keeps what a progress view is told about a command (BatchProgress): the
// files of the command with the seconds of audio each stands for, how much of
// each has been converted, which are converting now, and the time since the
// command started. Kept on the thread that reports; workers only hand it
// their fractions through that thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "convert/progress_view.h"

namespace sondrel::convert {

class BatchMeter {
 public:
  // A command over the files `names`, of `seconds` each; the clock starts.
  void start(std::vector<std::string> names, std::vector<double> seconds);
  // File `file` converts, `fraction` (0..1) of its audio done.
  void progress(size_t file, double fraction);
  // File `file` is done with, converted or failed.
  void finish(size_t file);
  BatchProgress facts() const;

 private:
  struct File {
    std::string name;
    double seconds = 0;
    double fraction = 0;
    bool running = false;
    bool done = false;
  };
  std::vector<File> files_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace sondrel::convert
