// Every input a reader fuzz target has ever crashed on, replayed through the
// same entry point. In the sanitized build (scripts/test-sanitized) an
// overread or an undefined conversion that comes back stops the run here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reader_entry_points.h"
#include "text_entry_points.h"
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
  const auto names = sondrel::fuzz::readerTargetNames();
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
      EXPECT_TRUE(sondrel::fuzz::runReaderTarget(target, data.data(), data.size(), scratch.file("input")));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "the corpus is empty";
}

}  // namespace
