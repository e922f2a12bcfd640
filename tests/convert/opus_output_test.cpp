// Opus outputs pass the same check as every output: FFmpeg must find in the
// Ogg Opus file as much audio as opusenc was given, or the file fails and
// nothing stands under its name.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert_fixture.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

struct OpusOutput : ConvertFixture {
  // A program folder whose bin/opusenc runs `script` (the output is its last
  // argument); the other encoders are the real ones.
  std::unique_ptr<convert::Converter> withOpusenc(const std::string& script) {
    const fs::path folder = dir.path() / "programs";
    fs::create_directories(folder / "bin");
    for (const auto& entry : fs::directory_iterator(buildDir() / "bin"))
      if (entry.path().filename() != "opusenc") fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
    writeFile((folder / "bin/opusenc").string(), "#!/bin/sh\nfor out; do :; done\n" + script);
    fs::permissions(folder / "bin/opusenc", fs::perms::owner_all);
    return makeConverter(folder.string() + "/");
  }
};

TEST_F(OpusOutput, AFileCutShortFailsAndAWholeOnePasses) {
  list.addFile(copy("sweep20.flac", "song.flac"));
  const std::string opusenc = fs::canonical(buildDir() / "bin/opusenc").string();
  auto cutShort = withOpusenc("head -c 1000000 | \"" + opusenc + "\" --quiet - \"$out\"\ncat > /dev/null\n");
  cutShort->ConvertChecked(convert::OutputFormat::Opus);
  ASSERT_EQ(port.errors.size(), 1u);
  EXPECT_NE(port.errors[0].find(outDir + "song.opus: the written file holds 5."), std::string::npos) << port.errors[0];
  EXPECT_TRUE(namesIn(outDir).empty());

  port.errors.clear();
  list.selectAll();
  ASSERT_TRUE(converter->ConvertChecked(convert::OutputFormat::Opus));
  EXPECT_TRUE(port.errors.empty()) << port.errors.front();
  ASSERT_EQ(converter->outputs(), std::vector<std::string>{outDir + "song.opus"});
  EXPECT_EQ(ffprobeStream(outDir + "song.opus", "codec_name"), "opus");
}

}  // namespace
}  // namespace sondrel::test
