// libFuzzer entry point for the cue sheet and profile file targets. Each build
// of this file picks one target by SONDREL_FUZZ_TARGET; the target gets a
// scratch folder of its own for the files it reads and writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "text_entry_points.h"

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/sondrel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFolder scratch;
  if (!sondrel::fuzz::runTextTarget(SONDREL_FUZZ_TARGET, data, size, scratch.path())) std::abort();
  return 0;
}
