#include <gtest/gtest.h>

#include "convert/naming.h"
#include "support/test_support.h"

using namespace sondrel::convert;
using sondrel::test::TempDir;
using sondrel::test::writeFile;

namespace {

TEST(Naming, ExtensionsByFormatAndContainer) {
  EXPECT_EQ(formatExtension(OutputFormat::Wav, 0, 0), ".wav");
  EXPECT_EQ(formatExtension(OutputFormat::WavPack, 0, 0), ".wv");
  EXPECT_EQ(formatExtension(OutputFormat::Mpc, 1, 0), ".mp+");
  EXPECT_EQ(formatExtension(OutputFormat::Aac, 0, 3), ".m4b");
  EXPECT_EQ(formatExtension(OutputFormat::Aac, 0, 4), "");
  EXPECT_EQ(formatExtension(OutputFormat::Mpc, -1, 0), "");
  EXPECT_EQ(formatExtension(OutputFormat::Opus, 0, 0), ".opus");
  EXPECT_EQ(outputFormatNumbered(10), OutputFormat::Opus);
  EXPECT_FALSE(outputFormatNumbered(11));
  EXPECT_FALSE(outputFormatNumbered(0));
}

TEST(Naming, BadCharactersAndCueTimes) {
  EXPECT_EQ(ReplaceBadChars("AC/DC: Back in Black?"), "AC_DC_ Back in Black_");
  EXPECT_EQ(ReplaceBadChars("01. Intro"), "01_ Intro");
  EXPECT_EQ(ReplaceBadChars("a'b\\c*d\"e<f>g|h"), "a_b_c_d_e_f_g_h");
  EXPECT_EQ(CueTimeText(0), "00:00:00");
  EXPECT_EQ(CueTimeText(62.5), "01:02:38");  // 37.5 frames round to the even 38
  EXPECT_EQ(CueTimeText(6005), "100:05:00");
  EXPECT_EQ(CueTimeText(1.9999), "00:01:74");  // never frame 75
}

// One output name each: the files already in the output folder, the source
// ("{folder}" stands for the output folder), and the name the rule gives.
struct UniqueNameCase {
  std::string name;
  std::vector<std::string> existing;
  std::string source;
  std::string extension;
  int trackIndex;
  bool overwrite;
  bool trackRule;
  std::string expected;
};

void PrintTo(const UniqueNameCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kSongTaken = {"song.mp3", "song_1.mp3"};

// clang-format off
const std::vector<UniqueNameCase> kUniqueNameCases = {
    // The source is never the target, even when overwriting.
    {"SourceIsNeverTheTarget", {}, "{folder}song.wav", ".wav", 0, true, false, "song_1.wav"},
    {"TakenNamesAreSteppedOver", kSongTaken, "/music/song.flac", ".mp3", 0, false, false, "song_2.mp3"},
    {"OverwriteTakesTheName", kSongTaken, "/music/song.flac", ".mp3", 0, true, false, "song.mp3"},
    // Track rule: the count is the base; taken numbers are stepped over.
    {"TrackRuleStepsOverTakenNumbers", {"Track1.mp3"}, "/music/a.flac", ".mp3", 0, false, true, "Track2.mp3"},
    {"TrackRuleCountsFromTheIndex", {"Track1.mp3", "Track2.mp3"}, "/music/b.flac", ".mp3", 1, false, true, "Track3.mp3"},
    // A name without an extension gets one; a double quote cannot reach a
    // quoted command line.
    {"NameWithoutExtensionGetsOne", {}, "/music/noext", ".ogg", 0, true, false, "noext.ogg"},
    {"DoubleQuotesBecomeUnderscores", {}, "/music/say \"hi\".wav", ".ogg", 0, true, false, "say _hi_.ogg"},
    // Only the last extension is the source's; the rest is its name.
    {"OnlyTheLastExtensionGoes", {}, "/music/a.b.flac", ".mp3", 0, false, false, "a.b.mp3"},
    {"StepGoesBeforeTheLastExtension", {"a.b.mp3"}, "/music/a.b.flac", ".mp3", 0, false, false, "a.b_1.mp3"},
    // Linux names are case-sensitive: "song.mp3" leaves "SONG.mp3" free, and
    // stepping to "SONG_1.mp3" would rename a file for nothing; writing
    // "Song.wav" beside the source "Song.WAV" leaves the source alone.
    {"LetterCaseMakesAnotherName", {"song.mp3"}, "/music/SONG.flac", ".mp3", 0, false, false, "SONG.mp3"},
    {"SourceDifferingInCaseIsNotTheTarget", {}, "{folder}Song.WAV", ".wav", 0, true, false, "Song.wav"},
};
// clang-format on

class UniqueName : public testing::TestWithParam<UniqueNameCase> {};

TEST_P(UniqueName, GivesTheExpectedName) {
  const UniqueNameCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  for (const std::string& name : c.existing) writeFile(folder + name, "x");
  std::string source = c.source;
  if (source.starts_with("{folder}")) source.replace(0, 8, folder);
  EXPECT_EQ(UniqueOutputName(folder, source, c.extension, c.trackIndex, c.overwrite, c.trackRule), folder + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Naming, UniqueName, testing::ValuesIn(kUniqueNameCases),
                         [](const testing::TestParamInfo<UniqueNameCase>& info) { return info.param.name; });

}  // namespace
