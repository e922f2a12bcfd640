// Converting a selection, everything but it, and a split into tracks: each
// stretch holds exactly its samples, judged by FFmpeg decoding the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "convert/converter.h"
#include "shell/decoders.h"
#include "support/recording_port.h"
#include "support/image_track.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::convert;
using sondrel::test::fixture;
namespace fs = std::filesystem;

namespace {

// Records what the converter reports instead of drawing it. setFileLabel pushes -1 into `file` as
// a marker, so `file` reads as each file's progress values with -1 before every file; the split
// test walks these markers to find where each track's values begin and end.
class CountingProgress : public ProgressView {
 public:
  void setCaption(const std::string& c) override { caption = c; }
  void setFileLabel(const std::string&) override { file.push_back(-1); }
  void setFileProgress(int p) override { file.push_back(p); }
  void setTotalProgress(int p) override { total = p; }
  int totalMaximum() const override { return maximum; }
  void setTotalMaximum(int m) override { maximum = m; }
  bool isShowing() const override { return true; }
  void showProgress() override {}
  std::string caption;
  std::vector<int> file;
  int total = 0, maximum = 0;
};

using Bytes = std::vector<uint8_t>;

// Returns the bytes in [from, to), with `to` clamped to the buffer's size, and an empty vector
// when `from` is at or past that end. For example, slicing a 10-byte buffer from 8 to 20 gives
// bytes 8 and 9.
Bytes slice(const Bytes& b, size_t from, size_t to) {
  to = std::min(to, b.size());
  return from < to ? Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to)) : Bytes{};
}

// Concatenates the parts in order; used to build the "all but the selection" result and to check
// that the split tracks rejoin to the whole decode.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Members are built in declaration order, and the file list, settings and converter take
// references to the members above them, so a new member they need must be declared before them.
struct CutSplit : ::testing::Test {
  test::TempDir dir;
  audio::Engine engine;
  test::RecordingPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{dir.path() / "qorv", dir.path().string() + "/music/"};
  CountingProgress progress;
  std::string outDir = dir.path().string() + "/out/";
  Converter converter{engine, settings, list, port, progress, test::buildDir().string() + "/"};
  int tagged = 0;

  void SetUp() override {
    converter.setOutputFolder(outDir);
    converter.transferTags = [this](OutputFormat, const shell::TAudioItem&, const std::string&, const std::string&) {
      ++tagged;
      return std::string();
    };
  }
  // Reads an output back through FFmpeg as raw signed 16-bit little-endian samples, so tests
  // compare samples rather than file bytes.
  Bytes decoded(const std::string& name) { return test::ffmpegDecode(outDir + name, "s16le"); }

  int addImageTrack(int start, int length) { return test::addImageTrack(list, start, length, false); }
  // At 8000 Hz mono, a second of s16le decode is 8000 × 2 = 16000 bytes, the factor behind every
  // `* 16000` in the image tests.
  void wavAtImageLayout() {
    settings.setList("wavsamplecom", 0);   // 8000 Hz
    settings.setList("wavchannelcom", 0);  // mono
  }
};

// Cuts a 170 s sweep at 60 s and 150 s into three tracks, which must have exactly the samples of
// the source's decode.
TEST_F(CutSplit, AFlacSplitAt60And150JoinsBackBitForBit) {
  const std::string source = test::writeSweepFlac(dir.file("long.flac"), 170);
  list.addFile(source);
  list.setChecked(0, false);  // the split row converts ticked or not
  converter.ConvertSplit(0, {60, 150}, OutputFormat::Flac);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(progress.caption, "Convert and Split Audio Files");
  // 100 steps for each of the three tracks.
  EXPECT_EQ(progress.maximum, 300);
  EXPECT_EQ(progress.total, 300);
  ASSERT_EQ(converter.outputs(),
            (std::vector<std::string>{outDir + "Track1.flac", outDir + "Track2.flac", outDir + "Track3.flac"}));
  EXPECT_EQ(tagged, 0) << "split tracks get no tags";
  const Bytes whole = test::ffmpegDecode(source, "s16le");
  const Bytes t1 = decoded("Track1.flac"), t2 = decoded("Track2.flac"), t3 = decoded("Track3.flac");
  // 44100 frames a second of 4 bytes (16-bit stereo): 60 s is 10,584,000 bytes.
  EXPECT_EQ(t1.size(), 60u * 44100 * 4);
  EXPECT_EQ(t2.size(), 90u * 44100 * 4);
  // The last track takes whatever lies past 150 s, however long the source decode is.
  EXPECT_EQ(t3.size(), whole.size() - 150u * 44100 * 4);
  EXPECT_TRUE(joined({t1, t2, t3}) == whole);
  // The file bar shows the place in the whole file: track 2 starts at 35 %
  // (60 s of 170) and runs to 88 % before it is filled.
  const auto track2 = std::find(std::find(progress.file.begin(), progress.file.end(), -1) + 1, progress.file.end(), -1);
  // Searching from just after the first marker finds the second one, track 2's label; the value
  // after it is its first position, 60/170 = 35.3, shown as 35.
  ASSERT_NE(track2, progress.file.end());
  EXPECT_EQ(*(track2 + 1), 35);
  // The next marker is track 3's label; the two values before it are track 2's last position,
  // 150/170 = 88.2 shown as 88, then the filled 100.
  const auto track3 = std::find(track2 + 1, progress.file.end(), -1);
  EXPECT_EQ(*(track3 - 2), 88);
  EXPECT_EQ(*(track3 - 1), 100);
}

// With overwrite off, the existing Track1.wav is stepped over to Track1_1.wav, while Track2.wav is
// still free.
TEST_F(CutSplit, NamesAndStampsOfASplit) {
  const std::string source = test::writeToneWav(dir.file("tone.wav"), 0.5, 4);
  list.addFile(source);
  settings.setCheck("coverwrite", false);
  fs::create_directories(outDir);
  test::writeFile(outDir + "Track1.wav", "taken");
  converter.ConvertSplit(0, {2}, OutputFormat::Wav);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(converter.outputs(), (std::vector<std::string>{outDir + "Track1_1.wav", outDir + "Track2.wav"}));
  // No stamp: one track holding the whole file.
  converter.ConvertSplit(0, {}, OutputFormat::Wav);
  ASSERT_EQ(converter.outputs().size(), 1u);
  // One track gives a maximum of 100, against 300 for three.
  EXPECT_EQ(progress.maximum, 100);
  EXPECT_TRUE(test::ffmpegDecode(converter.outputs()[0], "s16le") == test::ffmpegDecode(source, "s16le"));
}

// The split time counts from the track's start, not the image's: 4 s into a track at 100 s cuts
// the image at 104 s.
TEST_F(CutSplit, ACueTrackSplitsFromTheTracksStart) {
  wavAtImageLayout();
  const int row = addImageTrack(100, 10);
  converter.ConvertSplit(row, {4}, OutputFormat::Wav);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  const Bytes image = test::ffmpegDecode(fixture("image612.flac"), "s16le");
  EXPECT_TRUE(decoded("Track1.wav") == slice(image, 100 * 16000, 104 * 16000));
  EXPECT_TRUE(decoded("Track2.wav") == slice(image, 104 * 16000, 110 * 16000));
}

// The selection also counts from the track's start: 2.0625 s is 33000 bytes at 16000 a second,
// which is 2 × 16000 + 1000, so it begins at image byte 102 × 16000 + 1000.
TEST_F(CutSplit, ASelectionOfACueTrackOrAllButIt) {
  wavAtImageLayout();
  const Bytes image = test::ffmpegDecode(fixture("image612.flac"), "s16le");
  const int row = addImageTrack(100, 10);
  struct Case {
    bool keep;
    Bytes expected;
  };
  const Case cases[] = {
      {true, slice(image, 102 * 16000 + 1000, 104 * 16000)},
      {false, joined({slice(image, 100 * 16000, 102 * 16000 + 1000), slice(image, 104 * 16000, 110 * 16000)})},
  };
  for (const Case& c : cases) {
    // Each case starts with no output folder and a zero tag count, so the single output and the
    // tag count checked belong to that case alone.
    fs::remove_all(outDir);
    tagged = 0;
    converter.ConvertPart(row, 2.0625, 4, c.keep, OutputFormat::Wav);
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    ASSERT_EQ(converter.outputs().size(), 1u);
    EXPECT_TRUE(test::ffmpegDecode(converter.outputs()[0], "s16le") == c.expected) << c.keep;
    EXPECT_EQ(progress.caption, "Convert Audio Files to WAV Files");
    EXPECT_EQ(progress.maximum, 100);
    EXPECT_EQ(progress.total, 100);
    EXPECT_EQ(converter.convertedCount(), 0) << "a part is not counted";
    EXPECT_EQ(tagged, 1) << "a part gets the source's tags";
  }
}

// A selection whose end equals its start, or comes before it, writes nothing and does not even
// create the output folder.
TEST_F(CutSplit, AnEmptySelectionConvertsNothing) {
  list.addFile(fixture("s16_44100_2.wav"));
  converter.ConvertPart(0, 1, 1, true, OutputFormat::Wav);
  converter.ConvertPart(0, 1, 0.5, false, OutputFormat::Wav);
  EXPECT_TRUE(converter.outputs().empty());
  EXPECT_FALSE(fs::exists(outDir));
}

}  // namespace
