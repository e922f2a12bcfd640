/*
 * Checks the encoder command lines built from the settings: each case sets values on a scratch
 * SettingsModel, reads them as for one file, and compares the line commandLineFor builds with the
 * exact text expected. It also checks the output layout read for a format, quotientText's decimal
 * text, and how splitCommandLine breaks a line back into arguments.
 */
#include <gtest/gtest.h>

#include "audio/encoder.h"
#include "convert/command_lines.h"
#include "convert/conversion_options.h"
#include "settings/settings_model.h"
#include "convert/naming.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::convert;

namespace {

struct CommandLines : ::testing::Test {
  test::TempDir dir;
  settings::SettingsModel s{dir.path() / "qorv", dir.path().string() + "/"};
  // The program folder keeps its trailing slash, and the expected lines add bin/ straight after
  // it.
  const std::string prog = "/opt/s/";

  // The command line the converter would start for `format` with the current
  // settings: the settings read as for a file, then the builder.
  std::string line(OutputFormat format, const std::string& out) { return line(format, prog, out); }
  std::string line(OutputFormat format, const std::string& folder, const std::string& out) {
    return commandLineFor(readConversionOptions(s, format).encoder, folder, out);
  }
};

// No setting is changed, so these are the lines a fresh model gives.
TEST_F(CommandLines, FirstRunLines) {
  EXPECT_EQ(line(OutputFormat::Mp3, "/o/a.mp3"), "/opt/s/bin/lame --preset standard -m f - \"/o/a.mp3\"");
  EXPECT_EQ(line(OutputFormat::Ogg, "/o/a.ogg"), "/opt/s/bin/oggenc2 -q 2.75 - -o\"/o/a.ogg\"");
  EXPECT_EQ(line(OutputFormat::WavPack, "/o/a.wv"), "/opt/s/bin/wavpack -j1 -i - \"/o/a.wv\"");
  EXPECT_EQ(line(OutputFormat::Mpc, "/o/a.mpc"), "/opt/s/bin/mppenc --silent --overwrite --standard - \"/o/a.mpc\"");
  EXPECT_EQ(line(OutputFormat::Aac, "/o/a.aac"), "/opt/s/bin/FAAC -q <100> -o \"/o/a.aac\" -");
  EXPECT_EQ(line(OutputFormat::Ape, "/o/a.ape"), "/opt/s/bin/MAC - \"/o/a.ape\" -c3000");
  EXPECT_EQ(line(OutputFormat::Flac, "/o/a.flac"), "/opt/s/bin/flac -f --compression-level-2 -o \"/o/a.flac\" -");
  // A program folder with a blank is quoted so the line still splits right.
  EXPECT_EQ(line(OutputFormat::Flac, "/my apps/", "/o/a.flac"), "\"/my apps/bin/flac\" -f --compression-level-2 -o \"/o/a.flac\" -");
}

TEST_F(CommandLines, SettingVariants) {
  // List settings are positions, not bitrates: with VBR on, positions 10 and 12 come out as -b 112
  // and -B 144, and position 4 as -V 4.
  s.setCheck("cmp3vbr", true);
  s.setList("mp3minbitratecom", 10);
  s.setList("mp3maxbitratecom", 12);
  s.setList("mp3qualitycom", 4);
  EXPECT_EQ(line(OutputFormat::Mp3, "o"), "/opt/s/bin/lame -b 112 -m f -V 4 -B 144 - \"o\"");
  // Turning ABR on as well puts --abr and the number in place of -V, while the -b and -B bounds
  // stay.
  s.setCheck("cmp3abr", true);
  s.setNumber("emp3abr", 192);
  EXPECT_EQ(line(OutputFormat::Mp3, "o"), "/opt/s/bin/lame -b 112 -m f --abr 192 -B 144 - \"o\"");

  // Slider positions are hundredths: -150 is written joined as --quality-1.5, while 0 and 1000
  // give -q 0 and -q 10.
  const std::pair<int, const char*> ogg[] = {{-150, "/opt/s/bin/oggenc2 --quality-1.5 - -o\"o\""},
                                              {0, "/opt/s/bin/oggenc2 -q 0 - -o\"o\""},
                                              {1000, "/opt/s/bin/oggenc2 -q 10 - -o\"o\""}};
  for (const auto& [position, expected] : ogg) {
    s.setSlider("baroggquality", position);
    EXPECT_EQ(line(OutputFormat::Ogg, "o"), expected);
  }
  // With average bitrate on, the quality slider no longer shows, and the two list positions give
  // -b 160 and -m 96.
  s.setCheck("coggaverage", true);
  s.setList("oggnorbitratecom", 9);
  s.setList("oggminbitratecom", 7);
  EXPECT_EQ(line(OutputFormat::Ogg, "o"), "/opt/s/bin/oggenc2 -b 160 -m 96 - -o\"o\"");

  s.setCheck("cwpcompress", true);
  s.setCheck("cwpbs", true);
  s.setSlider("barwpbs", 0);
  EXPECT_EQ(line(OutputFormat::WavPack, "o"), "/opt/s/bin/wavpack -j1 -b0 -i - \"o\"");
  // This slider is in tenths: 239 gives -b23.9, and 0 gives -b0 with no point.
  s.setSlider("barwpbs", 239);
  EXPECT_EQ(line(OutputFormat::WavPack, "o"), "/opt/s/bin/wavpack -j1 -b23.9 -i - \"o\"");

  s.setList("mpccmodecom", 5);
  EXPECT_EQ(line(OutputFormat::Mpc, "o"), "/opt/s/bin/mppenc --silent --overwrite --standard - \"o\"");
  s.setList("mpccmodecom", 4);
  EXPECT_EQ(line(OutputFormat::Mpc, "o"), "/opt/s/bin/mppenc --silent --overwrite --standard --ms 10 - \"o\"");

  // Only format position 0 puts --mpeg-vers into the line; at position 1 the MPEG setting does not
  // show.
  s.setList("aacformatcom", 1);
  s.setList("aacmpegcom", 2);
  EXPECT_EQ(line(OutputFormat::Aac, "o"), "/opt/s/bin/FAAC -q <100> -o \"o\" -");
  s.setList("aacformatcom", 0);
  EXPECT_EQ(line(OutputFormat::Aac, "o"), "/opt/s/bin/FAAC --mpeg-vers 4 -q <100> -o \"o\" -");
}

TEST_F(CommandLines, OutputLayouts) {
  OutputLayout layout;
  // Each read is handed the layout from the one before, so the checks build on one another.
  layout = readConversionOptions(s, OutputFormat::Mp3, layout).layout;
  EXPECT_EQ(layout.rate, 44100);
  EXPECT_EQ(layout.bits, 16);
  EXPECT_EQ(layout.channels, 2);
  s.setList("mp3channelcom", 4);  // Mono
  layout = readConversionOptions(s, OutputFormat::Mp3, layout).layout;
  EXPECT_EQ(layout.channels, 1);
  s.setList("wpchannelcom", 0);
  layout = readConversionOptions(s, OutputFormat::WavPack, layout).layout;
  EXPECT_EQ(layout.channels, 1);
  s.setList("wavbitcom", 2);
  s.setList("wavsamplecom", 3);
  layout = readConversionOptions(s, OutputFormat::Wav, layout).layout;
  EXPECT_EQ(layout.bits, 24);
  EXPECT_EQ(layout.rate, 22050);
  // No trailing zeros and no point for a whole number, and the sign stays when the whole part is
  // zero, as -5/100 gives -0.05.
  EXPECT_EQ(quotientText(275, 100), "2.75");
  EXPECT_EQ(quotientText(300, 100), "3");
  EXPECT_EQ(quotientText(-150, 100), "-1.5");
  EXPECT_EQ(quotientText(239, 10), "23.9");
  EXPECT_EQ(quotientText(-5, 100), "-0.05");
}

// Double quotes group blanks into one argument and are dropped, even inside a word; an empty pair
// stays as an empty argument, while two blanks in a row make none.
TEST(CommandSplit, QuotesGroupAndVanish) {
  EXPECT_EQ(audio::splitCommandLine("/b/oggenc2 -q 2.75 - -o\"/o/a b.ogg\""),
            (std::vector<std::string>{"/b/oggenc2", "-q", "2.75", "-", "-o/o/a b.ogg"}));
  EXPECT_EQ(audio::splitCommandLine("\"/my apps/x\"  a \"\" -"), (std::vector<std::string>{"/my apps/x", "a", "", "-"}));
}

}  // namespace

