// What the property window shows of a file: the information text of its
// format, and which of its tags fills the six fields (and so where Apply
// writes). Each case is a real file with tags added as bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "byte_fixtures.h"
#include "formats/file_info.h"
#include "formats/tag_writer.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

namespace fs = std::filesystem;

std::string frame(const std::string& id, const std::string& text) {
  return test::id3v2Frame(3, id, std::string(1, '\0') + text);
}

struct SnapshotCase {
  std::string name;
  std::string fixture;
  std::string extension;
  std::string front;  // bytes before the file
  std::string back;   // bytes after it
  int target;
  std::string title;
};

void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.name; }

class Snapshot : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(Snapshot, FirstTagKindFillsTheFieldsAndPicksTheTarget) {
  const SnapshotCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("file" + c.extension);
  test::writeAll(path, c.front + test::readAll(test::fixture(c.fixture)) + c.back);
  const FileInfo info = buildFileInfo(path, typeTextOf(path));
  EXPECT_FALSE(info.text.empty());
  EXPECT_EQ(info.target, c.target);
  EXPECT_EQ(info.tags.title, c.title);
  EXPECT_TRUE(info.tagsEditable);
}

const std::string kId3v2 = test::id3v2Tag(3, frame("TIT2", "From ID3v2") + frame("TPE1", "Band"));
const std::string kId3v1 = test::id3v1Tag("From ID3v1", "Band", "", "1999", "", 17);
const std::string kApe = test::apeTag({{"Title", "From APE"}});

INSTANTIATE_TEST_SUITE_P(
    Formats, Snapshot,
    ::testing::Values(
        // MP3: APE, then ID3v1, then ID3v2; the first target is ID3v1.
        SnapshotCase{"mp3_id3v1_beats_id3v2", "cbr.mp3", ".mp3", kId3v2, kId3v1, target::kMp3Id3v1, "From ID3v1"},
        SnapshotCase{"mp3_ape_first", "cbr.mp3", ".mp3", kId3v2, kApe + kId3v1, target::kMp3Ape, "From APE"},
        SnapshotCase{"mp3_untagged_writes_id3v1", "cbr.mp3", ".mp3", "", "", target::kMp3Id3v1, ""},
        SnapshotCase{"mpc_id3v2_only", "musepack.mpc", ".mpc", kId3v2, "", target::kMpcId3v2, "From ID3v2"},
        // The encoder's comment block holds no item: the ID3v2 tag counts.
        SnapshotCase{"flac_empty_comments_id3v2", "lossless.flac", ".flac", kId3v2, "", target::kFlacId3v2,
                     "From ID3v2"},
        SnapshotCase{"flac_untagged_writes_comments", "lossless.flac", ".flac", "", "", target::kFlacComments, ""},
        SnapshotCase{"wavpack_ape", "pack.wv", ".wv", "", kApe, target::kWavPackApe, "From APE"},
        // FFmpeg's TTA writer leaves an APE tag (the encoder's name): APE comes
        // before the ID3v1 tag appended here.
        SnapshotCase{"tta_ape_before_id3v1", "truaudio.tta", ".tta", "", kId3v1, target::kTtaApe, ""},
        SnapshotCase{"ogg_untagged", "vorbis.ogg", ".ogg", "", "", target::kOggComments, ""},
        SnapshotCase{"aac_ape", "adts.aac", ".aac", "", kApe, target::kAacApe, "From APE"},
        SnapshotCase{"wma_attributes", "wma2.wma", ".wma", "", "", target::kWma, ""},
        SnapshotCase{"m4a_mp4_items", "aac.m4a", ".m4a", "", "", target::kMp4, ""}),
    [](const auto& info) { return info.param.name; });

TEST(FileInfo, TextsOfTheFormatsAndFilesWithoutWritableTags) {
  FileInfo mp3 = buildFileInfo(test::fixture("cbr.mp3"), "MP3");
  EXPECT_EQ(mp3.text, "Sample:44100 Hz BitRate:128 kbps Joint Stereo");
  FileInfo flac = buildFileInfo(test::fixture("lossless.flac"), "FLAC");
  EXPECT_TRUE(flac.text.starts_with("Sample:44100 Hz 16 Bit Stereo Ratio:")) << flac.text;
  FileInfo m4a = buildFileInfo(test::fixture("aac.m4a"), "M4A");
  EXPECT_TRUE(m4a.text.starts_with("Sample:44100 Hz BitRate:")) << m4a.text;
  EXPECT_TRUE(m4a.text.ends_with(" Kbps  Channel:2")) << m4a.text;

  // AC3 shows its information, but the Tag page stays off.
  FileInfo ac3 = buildFileInfo(test::fixture("dolby.ac3"), "AC3");
  EXPECT_TRUE(ac3.text.starts_with("Sample:44100 Hz 16 bit Channel:2 Ratio:")) << ac3.text;
  EXPECT_EQ(ac3.target, target::kNone);
  EXPECT_FALSE(ac3.tagsEditable);

  // A row whose file is not what its type says gives nothing.
  test::TempDir dir;
  const std::string fake = dir.file("fake.ogg");
  fs::copy_file(test::fixture("lossless.flac"), fake);
  const FileInfo none = buildFileInfo(fake, "OGG");
  EXPECT_TRUE(none.text.empty());
  EXPECT_EQ(none.target, target::kNone);
  EXPECT_EQ(buildFileInfo(test::fixture("s16_44100_2.wav"), "WAV").target, target::kNone);
}

TEST(FileInfo, RatioTextIsRoundedAndShort) {
  EXPECT_EQ(ratioText(55.064), "55.06");
  EXPECT_EQ(ratioText(55.1), "55.1");
  EXPECT_EQ(ratioText(55.0), "55");
  EXPECT_EQ(ratioText(54.999), "55");
}

// Apply writes to the target the file was read from, and a repeated Apply
// replaces the APE item instead of adding a second one that would hide it.
TEST(WriteTags, ApplyReplacesAndKeepsTheFilesOtherItems) {
  test::TempDir dir;
  const std::string path = dir.file("song.wv");
  test::writeAll(path, test::readAll(test::fixture("pack.wv")) + test::apeTag({{"Title", "Old"}, {"Mood", "Calm"}}));
  FileInfo info = buildFileInfo(path, "WV");
  ASSERT_EQ(info.target, target::kWavPackApe);
  for (const char* title : {"First", "Second"}) {
    TagWrite write;
    write.values = info.tags;
    write.values.title = title;
    EXPECT_EQ(writeTags(info.target, path, write), "");
  }
  info = buildFileInfo(path, "WV");
  EXPECT_EQ(info.tags.title, "Second");
  EXPECT_NE(test::readAll(path).find("Calm"), std::string::npos) << "other items stay";
  EXPECT_EQ(test::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0", path}).out,
            "Second\n");
}

// A FLAC file without a comment block gets one.
TEST(WriteTags, FlacWithoutCommentBlockGetsOne) {
  test::TempDir dir;
  const std::string path = dir.file("bare.flac");
  ASSERT_EQ(test::run({"flac", "-s", "--no-padding", "-f", "-o", path, test::fixture("s16_44100_2.wav")}).exitCode, 0);
  // flac always writes a comment block; remove it so the file has none.
  ASSERT_EQ(test::run({"metaflac", "--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path}).exitCode, 0);
  FileInfo info = buildFileInfo(path, "FLAC");
  ASSERT_EQ(info.target, target::kFlacComments);
  TagWrite write;
  write.values.title = "Written";
  write.values.genre = "Rock";
  EXPECT_EQ(writeTags(info.target, path, write), "");
  EXPECT_EQ(buildFileInfo(path, "FLAC").tags.title, "Written");
  EXPECT_EQ(test::ffmpegDecode(path, "s16le"), test::ffmpegDecode(test::fixture("s16_44100_2.wav"), "s16le"));
}

TEST(WriteTags, TransferTargetsByOutputFormat) {
  EXPECT_EQ(transferTarget(1, "/o/a.wav"), target::kNone);
  EXPECT_EQ(transferTarget(2, "/o/a.mp3"), target::kMp3Id3v1);
  EXPECT_EQ(transferTarget(9, "/o/a.AAC"), target::kAacApe);
  EXPECT_EQ(transferTarget(9, "/o/a.m4a"), target::kMp4);
  EXPECT_EQ(writeTags(target::kCueTrack, "/nonexistent", {}), "");
  EXPECT_EQ(writeTags(99, "/nonexistent", {}), "");
  EXPECT_EQ(writeTags(target::kApeApe, "/nonexistent/a.ape", {}),
            "Can not save APE tag to: /nonexistent/a.ape (No such file or directory)");
}

}  // namespace
}  // namespace sondrel::formats
