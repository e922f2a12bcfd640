// "Convert to CUE": the disc image, its sheet and the multi-track output,
// checked by decoding what was written, by our own cue reader and by the
// cue reader of another program (cuetools' cuebreakpoints).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>

#include "convert/converter.h"
#include "convert/cue_sheet_writer.h"
#include "convert/progress_view.h"
#include "session/session.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"
#include "support/recording_port.h"
#include "support/silent_progress.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;
using convert::OutputFormat;

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF line ends: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The INDEX lines of a sheet, in order.
std::vector<std::string> indexLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.starts_with("    INDEX")) out.push_back(l.substr(4));
  return out;
}

std::vector<int16_t> samples(const std::string& path) {
  const auto bytes = ffmpegDecode(path, "s16le");
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

struct CueImage : ::testing::Test {
  TempDir dir;
  RecordingPort port;
  SilentProgress progress;
  session::Session session{{buildDir().string() + "/", dir.path().string() + "/qorv/", dir.path().string() + "/music/"}};
  settings::SettingsModel& settings = session.settings();
  shell::FileList& list = session.fileList();
  convert::Converter& converter = session.converter();
  fs::path out = dir.path() / "out";

  CueImage() {
    session.attach(&port, &progress);
    converter.setOutputFolder(out.string() + "/");
    settings.setCheck("cnorm", false);  // the image must hold the sources' samples
  }

  // A tone of `seconds` made by FFmpeg.
  std::string source(const std::string& name, double seconds, int rate, int channels, int hz) {
    const std::string path = dir.file(name);
    const auto r = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "aevalsrc=0.3*sin(2*PI*" + std::to_string(hz) + "*t):s=" + std::to_string(rate) +
                            ":d=" + std::to_string(seconds),
                        "-ac", std::to_string(channels), "-sample_fmt", "s16", "-c:a",
                        name.ends_with(".wav") ? "pcm_s16le" : "flac", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  // The image format on the CUE page: its list holds the nine formats.
  void imageFormat(OutputFormat f) { settings.setList("cueformatcom", convert::formatNumber(f) - 1); }
};

// Three rows of 180.5, 200 and 240 s, with and without a gap of 2 s: the
// INDEX times, and the silence in the image.
TEST_F(CueImage, IndexTimesAndGapsOfThreeRows) {
  for (const std::string name : {"a.wav", "b.wav", "c.wav"})
    list.addFile(source(name, name == "a.wav" ? 180.5 : name == "b.wav" ? 200 : 240, 8000, 1, 440));
  imageFormat(OutputFormat::Wav);
  settings.setList("wavsamplecom", 0);   // 8000 Hz
  settings.setList("wavchannelcom", 0);  // mono
  settings.setText("ecuename", "Disc.wav");
  settings.setCheck("ccuegrap", true);
  settings.setNumber("ecuegrap", 2);
  converter.ConvertToCue();
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(progress.caption, "Convert Audio Files to CUE Files");
  ASSERT_TRUE(fs::exists(out / "Disc.cue"));
  const auto lines = linesOf((out / "Disc.cue").string());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"REM COMMENT \"Sondrel\"", "REM DATE 2008", "REM GENRE Other",
                                      "PERFORMER \"Artist\"", "TITLE \"Title\"", "FILE \"Disc.wav\" WAVE"}));
  EXPECT_EQ(indexLines(lines), (std::vector<std::string>{"INDEX 01 00:00:00", "INDEX 00 03:00:38", "INDEX 01 03:02:38",
                                                         "INDEX 00 06:22:38", "INDEX 01 06:24:38"}));
  EXPECT_EQ(lines[6], "  TRACK 01 AUDIO");
  EXPECT_EQ(lines[7], "    TITLE \"a\"");
  const auto image = samples((out / "Disc.wav").string());
  ASSERT_EQ(image.size(), static_cast<size_t>((180.5 + 2 + 200 + 2 + 240) * 8000));
  for (size_t at : {size_t(180.5 * 8000), size_t(382.5 * 8000)})
    EXPECT_TRUE(std::all_of(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + 16000),
                            [](int16_t v) { return v == 0; }))
        << "two seconds of silence at frame " << at;

  // Without the gap the tracks follow each other.
  settings.setCheck("ccuegrap", false);
  settings.setCheck("coverwrite", true);
  converter.ConvertToCue();
  EXPECT_EQ(indexLines(linesOf((out / "Disc.cue").string())),
            (std::vector<std::string>{"INDEX 01 00:00:00", "INDEX 01 03:00:38", "INDEX 01 06:20:38"}));
  EXPECT_EQ(samples((out / "Disc.wav").string()).size(), static_cast<size_t>(620.5 * 8000));
}

// Three lossless files joined into a FLAC and an APE image: the sheet, read
// back by our cue reader, gives three rows that convert to exactly the
// sources; cuebreakpoints reads the same break points.
TEST_F(CueImage, LosslessRoundTrip) {
  const std::vector<std::string> sources = {source("one.flac", 2, 44100, 2, 300), source("two.flac", 3, 44100, 2, 500),
                                            source("three.flac", 4, 44100, 2, 700)};
  for (OutputFormat format : {OutputFormat::Flac, OutputFormat::Ape}) {
    list.clear();
    for (const auto& s : sources) list.addFile(s);
    imageFormat(format);
    settings.setCheck("ccuegrap", false);
    settings.setCheck("coverwrite", true);
    settings.setText("ecuename", "Round.flac");
    converter.ConvertToCue();
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    const fs::path sheet = out / "Round.cue";
    const auto points = run({"cuebreakpoints", sheet.string()});
    EXPECT_EQ(points.out, "0:02.00\n0:05.00\n") << points.err;

    list.clear();
    list.addFile(sheet.string());
    ASSERT_EQ(list.rowCount(), 3);
    const fs::path tracks = dir.path() / ("tracks" + std::to_string(convert::formatNumber(format)));
    converter.setOutputFolder(tracks.string() + "/");
    converter.ConvertChecked(OutputFormat::Wav);
    ASSERT_EQ(converter.outputs().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(samples(converter.outputs()[i]), samples(sources[i])) << "track " << i + 1;
    converter.setOutputFolder(out.string() + "/");
  }
}

// With "Inside CueSheet" ticked the sheet goes into the image's APE tag,
// where our cue reader finds it, and no .cue file is written.
TEST_F(CueImage, SheetInsideTheApeTag) {
  list.addFile(source("one.flac", 2, 44100, 2, 300));
  list.addFile(source("two.flac", 2, 44100, 2, 500));
  imageFormat(OutputFormat::Ape);
  settings.setCheck("ccueape2", true);
  settings.setText("ecuename", "Tagged.ape");
  converter.ConvertToCue();
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_FALSE(fs::exists(out / "Tagged.cue"));
  list.clear();
  list.addFile((out / "Tagged.ape").string());
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.row(0).caption, "one");
  EXPECT_EQ(list.row(1).caption, "two");
}

// A row that cannot be opened is left out of the image and the sheet; the
// later tracks' times do not count it. A file row's title is its caption
// less the extension.
TEST_F(CueImage, RowsThatCannotOpenAreLeftOutAndTitlesComeFromCaptions) {
  list.addFile(source("01. Intro.wav", 2, 8000, 1, 300));
  const std::string doomed = source("gone.wav", 3, 8000, 1, 400);
  list.addFile(doomed);
  list.addFile(source("last.wav", 2, 8000, 1, 500));
  writeFile(doomed, "no longer audio");
  imageFormat(OutputFormat::Wav);
  settings.setCheck("ccuegrap", false);
  settings.setText("ecuename", "Gaps.wav");
  converter.ConvertToCue();
  ASSERT_EQ(port.errors, std::vector<std::string>{"Error creating stream!"});
  const auto lines = linesOf((out / "Gaps.cue").string());
  EXPECT_EQ(indexLines(lines), (std::vector<std::string>{"INDEX 01 00:00:00", "INDEX 01 00:02:00"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    TITLE \"01. Intro\""), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    TITLE \"last\""), lines.end());
}

// A track of a cue sheet adds only its own stretch to the image.
TEST_F(CueImage, CueTrackRowAddsOnlyItsStretch) {
  const fs::path disc = dir.path() / "disc";
  fs::create_directories(disc);
  const std::string image = source("disc/image.wav", 9, 8000, 1, 300);
  writeFile((disc / "disc.cue").string(),
            "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n    INDEX 01 00:07:00\n");
  list.addFile((disc / "disc.cue").string());
  ASSERT_EQ(list.rowCount(), 3);
  list.setChecked(0, false);
  list.setChecked(2, false);
  list.listClicked();
  imageFormat(OutputFormat::Wav);
  settings.setList("wavsamplecom", 0);
  settings.setList("wavchannelcom", 0);
  settings.setText("ecuename", "One.wav");
  converter.ConvertToCue();
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  const auto whole = samples(image);
  const auto track = samples((out / "One.wav").string());
  ASSERT_EQ(track.size(), 4u * 8000);
  EXPECT_TRUE(std::equal(track.begin(), track.end(), whole.begin() + 3 * 8000));
}

TEST_F(CueImage, NothingCheckedSaysSo) {
  list.addFile(source("one.wav", 1, 8000, 1, 300));
  list.setChecked(0, false);
  list.listClicked();  // the tick box's click, which recounts the ticked rows
  converter.ConvertToCue();
  EXPECT_EQ(port.infos, std::vector<std::string>{"Please select audio files to convert!"});
  EXPECT_FALSE(fs::exists(out));
}

// Multi-track output: each row its own file, and a sheet naming the files the
// batch really wrote, under the track naming rule too.
TEST_F(CueImage, MultiTrackSheetNamesTheWrittenFiles) {
  list.addFile(source("x.wav", 1, 8000, 1, 300));
  list.addFile(source("y.wav", 1, 8000, 1, 500));
  imageFormat(OutputFormat::Flac);
  settings.setCheck("ccuemfile", true);
  settings.setList("namecom", 1);  // Track1, Track2, ...
  settings.setText("ecuename", "Album.flac");
  converter.ConvertToCue();
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  const auto lines = linesOf((out / "Album.cue").string());
  std::vector<std::string> files;
  for (const auto& l : lines)
    if (l.starts_with("FILE")) files.push_back(l);
  EXPECT_EQ(files, (std::vector<std::string>{"FILE \"Track1.flac\" WAVE", "FILE \"Track2.flac\" WAVE"}));
  EXPECT_TRUE(fs::exists(out / "Track1.flac"));
  EXPECT_TRUE(fs::exists(out / "Track2.flac"));
}

TEST(CueSheetWriter, SplitSheetAndTimes) {
  const auto lines = convert::splitCueSheet("/music/live.flac", {100, 250});
  EXPECT_EQ(lines[5], "FILE \"live.flac\" WAVE");
  EXPECT_EQ(indexLines(lines),
            (std::vector<std::string>{"INDEX 01 00:00:00", "INDEX 01 01:40:00", "INDEX 01 04:10:00"}));
  EXPECT_EQ(lines[7], "    TITLE \"01\"");
  EXPECT_EQ(lines[8], "    PERFORMER \"Sondrel\"");
  EXPECT_EQ(convert::cueTimeOfSamples(44100 * 3600 + 588, 44100), "60:00:01");
  EXPECT_EQ(convert::cuePathFor("/a.b/c"), "/a.b/c.cue");
  EXPECT_EQ(convert::trackTitle("", "01. Intro"), "01");
}

}  // namespace
}  // namespace sondrel::test
