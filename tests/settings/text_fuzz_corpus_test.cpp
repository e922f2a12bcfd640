// Every input a cue sheet, profile file or settings file fuzz target has ever
// crashed on, replayed through the same entry point (the reader targets' are
// replayed by test_formats). In the sanitized build (scripts/test-sanitized)
// an overread or an undefined conversion that comes back stops the run here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_support.h"
#include "text_entry_points.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool run(std::string_view target, const std::string& input) {
  sondrel::test::TempDir scratch;
  return sondrel::fuzz::runTextTarget(target, reinterpret_cast<const uint8_t*>(input.data()), input.size(),
                                      scratch.path().string());
}

TEST(TextFuzzCorpus, EveryKeptInputRunsThroughItsTarget) {
  const fs::path corpus = SONDREL_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  for (const std::string_view target : sondrel::fuzz::textTargetNames()) {
    const fs::path folder = corpus / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& input : fs::directory_iterator(folder)) {
      SCOPED_TRACE(input.path().string());
      const auto data = contents(input.path());
      EXPECT_TRUE(run(target, std::string(data.begin(), data.end())));
    }
  }
}

// The entry points run in the ordinary suite too, so a target whose corpus is
// still empty cannot rot unnoticed.
TEST(TextFuzzCorpus, EveryTargetRunsOnAnOrdinaryInput) {
  const std::pair<std::string_view, std::string> inputs[] = {
      {"cue_sheet", "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nTITLE One\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                    "INDEX 00 01:58:70\nINDEX 01 02:00:00\n"},
      {"profile_file", "[dsp]\nnormalize=0\nnormvalue=\" 80\"\n[other]\nx=y\n"},
      {"settings_file", "[dsp]\nnormalize=0\nnormvalue=80\n[wma]\nvbr=1\n"},
  };
  for (const std::string_view target : sondrel::fuzz::textTargetNames()) {
    const auto input = std::find_if(std::begin(inputs), std::end(inputs), [&](const auto& i) { return i.first == target; });
    ASSERT_NE(input, std::end(inputs)) << target;
    EXPECT_TRUE(run(target, input->second)) << target;
  }
  EXPECT_FALSE(run("no such target", ""));
}

}  // namespace
