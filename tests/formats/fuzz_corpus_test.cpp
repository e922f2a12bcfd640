// Every input a reader or writer fuzz target has ever crashed on, replayed
// through the same entry point. In the sanitized build (scripts/test-sanitized)
// an overread or an undefined conversion that comes back stops the run here; a
// writer that damages the audio again fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reader_entry_points.h"
#include "text_entry_points.h"
#include "writer_entry_points.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EveryKeptInputRunsThroughItsTarget) {
  const fs::path corpus = SONDREL_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  auto names = sondrel::fuzz::readerTargetNames();
  const auto writers = sondrel::fuzz::writerTargetNames();
  names.insert(names.end(), writers.begin(), writers.end());
  sondrel::test::TempDir scratch;
  int replayed = 0;
  for (const auto& folder : fs::directory_iterator(corpus)) {
    const std::string target = folder.path().filename().string();
    // The text targets' inputs are replayed by test_settings.
    const auto text = sondrel::fuzz::textTargetNames();
    if (std::find(text.begin(), text.end(), target) != text.end()) continue;
    // A folder must name a target, or its inputs would silently never run.
    EXPECT_NE(std::find(names.begin(), names.end(), target), names.end()) << "no fuzz target " << target;
    for (const auto& input : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(input.path().string());
      const auto data = contents(input.path());
      std::string broken;
      const bool ran = sondrel::fuzz::runReaderTarget(target, data.data(), data.size(), scratch.file("input")) ||
                       sondrel::fuzz::runWriterTarget(target, data.data(), data.size(), scratch.file("input"), broken);
      EXPECT_TRUE(ran);
      EXPECT_EQ(broken, "");
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "the corpus is empty";
}

}  // namespace
