// libFuzzer entry point for the header and tag readers. Each build of this
// file picks one target by SONDREL_FUZZ_TARGET; the input becomes a file that
// the reader reads, and for the classes that write tags, a tag is written back
// into it so the writers meet hostile files too.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "reader_entry_points.h"

namespace {

class ScratchFile {
 public:
  ScratchFile() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/sondrel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    path_ = dir_ + "/input";
  }
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFile scratch;
  if (!sondrel::fuzz::runReaderTarget(SONDREL_FUZZ_TARGET, data, size, scratch.path())) std::abort();
  return 0;
}
