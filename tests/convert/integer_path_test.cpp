// A 16-bit source going to a 16-bit output with nothing in between is carried
// as its decoder's integers. Those files must be the very files the float
// layout writes, and hold exactly what FFmpeg decodes from the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "convert/converter.h"
#include "convert/sample_path.h"
#include "shell/decoders.h"
#include "support/recording_port.h"
#include "support/silent_progress.h"
#include "support/image_track.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::convert;
using sondrel::test::fixture;

namespace {

using Bytes = std::vector<uint8_t>;

// Whole file contents, headers included, so integer and float outputs must match byte for byte,
// not just in samples.
Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes slice(const Bytes& b, size_t from, size_t to) {
  to = std::min(to, b.size());
  return from < to ? Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to)) : Bytes{};
}

// As in the cut tests, the converter is declared after everything it takes by reference.
struct IntegerPath : ::testing::Test {
  test::TempDir dir;
  audio::Engine engine;
  test::RecordingPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{dir.path() / "qorv", dir.path().string() + "/music/"};
  test::SilentProgress progress;
  Converter converter{engine, settings, list, port, progress, test::buildDir().string() + "/"};

  // Runs `command` once with no effect on and once with an effect that
  // changes nothing, each into its own folder; returns the two outputs and
  // checks which layout each conversion fed its writer.
  std::pair<std::string, std::string> bothWays(const std::function<void()>& command) {
    // Indexed by the bool `effects`: [0] is the integer run's output, [1] the float run's.
    std::string outputs[2];
    for (const bool effects : {false, true}) {
      SCOPED_TRACE(effects ? "float" : "integers");
      std::vector<audio::SampleFormat> fed;
      // The effect switch decides the layout; the attach hook only records the sample format of
      // the stream it is handed and changes no sample, so both runs must write the same audio.
      converter.effectsSwitchedOn = [effects] { return effects; };
      converter.attachEffects = [&fed](audio::Stream& feed) { fed.push_back(feed.format()); };
      // Each run writes into its own folder, so the second output is not stepped to a new name by
      // the first and both files can be compared under one name.
      converter.setOutputFolder(dir.file(effects ? "float" : "integers") + "/");
      command();
      EXPECT_TRUE(port.errors.empty()) << port.errors.front();
      // Exactly one feed per run: S16 for integers, F32 when an effect is on.
      EXPECT_EQ(fed, std::vector{effects ? audio::SampleFormat::F32 : audio::SampleFormat::S16});
      // Without exactly one output an empty pair comes back, and each caller's ASSERT_FALSE on the
      // first path stops the test.
      if (converter.outputs().size() != 1) {
        ADD_FAILURE() << "expected one output";
        return {};
      }
      outputs[effects] = converter.outputs().front();
    }
    return {outputs[0], outputs[1]};
  }

  int addImageTrack(int start, int length) { return test::addImageTrack(list, start, length, true); }
};

TEST_F(IntegerPath, WholeFilesAreTheFloatLayoutsFilesAndFFmpegsSamples) {
  for (const char* name : {"s16_44100_2.wav", "lossless.flac"}) {
    SCOPED_TRACE(name);
    // Cleared so each fixture is the one row ConvertChecked converts.
    list.clear();
    list.addFile(fixture(name));
    ASSERT_EQ(list.rowCount(), 1);
    const auto [integers, floats] = bothWays([&] { converter.ConvertChecked(OutputFormat::Wav); });
    ASSERT_FALSE(integers.empty());
    EXPECT_TRUE(fileBytes(integers) == fileBytes(floats));
    EXPECT_TRUE(test::ffmpegDecode(integers, "s16le") == test::ffmpegDecode(fixture(name), "s16le"));
  }
}

TEST_F(IntegerPath, ACueTrackRowIsItsStretchOfTheImage) {
  settings.setList("wavsamplecom", 0);   // 8000 Hz
  settings.setList("wavchannelcom", 0);  // mono
  addImageTrack(100, 30);
  const auto [integers, floats] = bothWays([&] { converter.ConvertChecked(OutputFormat::Wav); });
  ASSERT_FALSE(integers.empty());
  EXPECT_TRUE(fileBytes(integers) == fileBytes(floats));
  const Bytes image = test::ffmpegDecode(fixture("image612.flac"), "s16le");
  // A 30 s track from 100 s at 8000 Hz mono: image bytes 1,600,000 to 2,080,000.
  EXPECT_TRUE(test::ffmpegDecode(integers, "s16le") == slice(image, 100 * 8000 * 2, 130 * 8000 * 2));
}

TEST_F(IntegerPath, CutPiecesAreTheirExactSamples) {
  list.addFile(fixture("sweep20.flac"));
  ASSERT_EQ(list.rowCount(), 1);
  const Bytes source = test::ffmpegDecode(fixture("sweep20.flac"), "s16le");
  // 2.5 × 44100 = 110250 frames and 7.25 × 44100 = 319725 frames, four bytes each.
  const size_t from = 110250 * 4, to = 319725 * 4;  // 2.5 s and 7.25 s, in bytes of 16-bit stereo
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "selection" : "all but the selection");
    const auto [integers, floats] = bothWays([&] { converter.ConvertPart(0, 2.5, 7.25, keep, OutputFormat::Wav); });
    ASSERT_FALSE(integers.empty());
    EXPECT_TRUE(fileBytes(integers) == fileBytes(floats));
    Bytes expected = keep ? slice(source, from, to) : slice(source, 0, from);
    // All but the selection is the source up to 2.5 s followed by the source from 7.25 s to its
    // end.
    if (!keep) {
      const Bytes rest = slice(source, to, source.size());
      expected.insert(expected.end(), rest.begin(), rest.end());
    }
    EXPECT_TRUE(test::ffmpegDecode(integers, "s16le") == expected);
  }
}

// Everything that would change a sample, or needs more than 16 bits, keeps
// the float layout.
TEST(ConversionPurpose, IntegersOnlyWhenNothingChangesASample) {
  // A CD-style source matching a 44100 Hz, 16-bit, stereo output; each case changes one value of
  // the pair from this baseline.
  shell::TAudioItem cd;
  cd.sampleRate = 44100;
  cd.channels = 2;
  cd.bitsPerSample = 16;
  const OutputLayout layout{44100, 16, 2};
  using shell::OpenPurpose;
  struct Case {
    const char* what;
    int sourceBits, sourceRate, sourceChannels, outputBits;
    OutputFormat format;
    bool effectsOn;
    OpenPurpose purpose;
  };
  // Integers are chosen only in the first two cases: the Mp3 case shows that an encoder program
  // takes integers, while a lossy source (0 bits), a mono source into stereo, a different rate, 24
  // bits on either side, an effect, or WMA each give the float layout.
  const Case cases[] = {
      {"16 bits to 16 bits", 16, 44100, 2, 16, OutputFormat::Wav, false, OpenPurpose::IntegerConversion},
      {"to an encoder program", 16, 44100, 2, 16, OutputFormat::Mp3, false, OpenPurpose::IntegerConversion},
      {"an effect on", 16, 44100, 2, 16, OutputFormat::Wav, true, OpenPurpose::Conversion},
      {"24-bit source", 24, 44100, 2, 16, OutputFormat::Wav, false, OpenPurpose::Conversion},
      {"lossy source", 0, 44100, 2, 16, OutputFormat::Wav, false, OpenPurpose::Conversion},
      {"24-bit output", 16, 44100, 2, 24, OutputFormat::Wav, false, OpenPurpose::Conversion},
      {"another rate", 16, 48000, 2, 16, OutputFormat::Wav, false, OpenPurpose::Conversion},
      {"mono source", 16, 44100, 1, 16, OutputFormat::Wav, false, OpenPurpose::Conversion},
      {"WMA (always mixed)", 16, 44100, 2, 16, OutputFormat::Wma, false, OpenPurpose::Conversion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so no case's changes carry over to the next.
    shell::TAudioItem item = cd;
    item.bitsPerSample = c.sourceBits;
    item.sampleRate = c.sourceRate;
    item.channels = c.sourceChannels;
    OutputLayout out = layout;
    out.bits = c.outputBits;
    EXPECT_EQ(conversionPurpose(item, out, c.format, c.effectsOn), c.purpose);
  }
}

}  // namespace
