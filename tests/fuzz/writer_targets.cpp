// libFuzzer entry point for the tag writers: the input becomes a file that
// every writer writes a tag into, each on a fresh copy, and a writer that
// damages audio, changes a file it failed to write or leaves a temporary file
// behind stops the run like a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "writer_entry_points.h"

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/sondrel-fuzz-writers-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string file() const { return dir_ + "/input"; }

 private:
  std::string dir_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFolder scratch;
  std::string broken;
  if (!sondrel::fuzz::runWriterTarget("tag_writers", data, size, scratch.file(), broken)) std::abort();
  if (!broken.empty()) {
    std::fprintf(stderr, "tag writer fault: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
