// Tags as real collections hold them (tests/fixtures/real_world_files.py):
// text behind a zero byte, old frame ids, unsynchronised tags, two tags of a
// file, and tags of kinds of files that were never read. Each is read as
// mutagen reads it; the property window keeps its own order of tags.
#include <gtest/gtest.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>

#include "formats/file_info.h"
#include "formats/id3v2.h"
#include "formats/source_tags.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

namespace fs = std::filesystem;

class SourceTagsAgainstMutagen : public testing::TestWithParam<const char*> {};

// What a conversion carries: every field as mutagen reads the file, which
// takes each from the file's fullest tag.
TEST_P(SourceTagsAgainstMutagen, EveryFieldAsMutagenReadsIt) {
  const std::string path = test::fixture(GetParam());
  auto oracle = test::mutagenTags(path);
  const SourceTags ours = readSourceTags(path);
  ASSERT_TRUE(ours.readable);
  EXPECT_EQ(ours.values.title, oracle["title"]);
  EXPECT_EQ(ours.values.artist, oracle["artist"]);
  EXPECT_EQ(ours.values.album, oracle["album"]);
  EXPECT_EQ(ours.values.year, oracle["year"]);
  EXPECT_EQ(ours.values.genre, oracle["genre"]);
  EXPECT_EQ(ours.values.comment, oracle["comment"]);
  EXPECT_EQ(ours.values.track ? std::to_string(ours.values.track) : "", oracle["track"]);
}

INSTANTIATE_TEST_SUITE_P(RealWorld, SourceTagsAgainstMutagen,
                         testing::Values("id3v1_junk.mp3", "v22_ids_in_v23.mp3", "unsynchronised.mp3", "both_tags.mp3",
                                         "opus_tagged.opus", "ogg_flac.oga", "speex_tagged.spx", "short_vorbis.ogg",
                                         "mp2_tagged.mp2", "wma320.wma", "full_date.flac"),
                         [](const auto& info) { return test::testName(info.param); });

// The window shows (and Apply writes) the first tag kind of its order, in an
// MP3 the ID3v1 tag, whatever a conversion takes.
TEST(RealWorldTags, ThePropertyWindowKeepsItsOrderOfTags) {
  const FileInfo info = buildFileInfo(test::fixture("both_tags.mp3"), "MP3");
  EXPECT_EQ(info.target, target::kMp3Id3v1);
  EXPECT_EQ(info.tags.title, "Friday Night Lights [Original");
}

// Rewriting a tag of old three-letter ids leaves one frame of each field, and
// one that was unsynchronised keeps the frames it does not set.
TEST(RealWorldTags, RewrittenOldTagsHoldEachFieldOnce) {
  test::TempDir dir;
  for (const char* name : {"v22_ids_in_v23.mp3", "unsynchronised.mp3"}) {
    const std::string path = dir.file(name);
    fs::copy_file(test::fixture(name), path);
    TID3v2 tag;
    ASSERT_TRUE(tag.Read(path));
    const std::string album = tag.Album();
    tag.SetTitle("New title");
    ASSERT_TRUE(tag.Write(path)) << name;
    TagLib::MPEG::File file(path.c_str());
    ASSERT_TRUE(file.hasID3v2Tag()) << name;
    EXPECT_EQ(file.ID3v2Tag()->frameListMap()["TIT2"].size(), 1u) << name;
    auto oracle = test::mutagenTags(path);
    EXPECT_EQ(oracle["title"], "New title") << name;
    EXPECT_EQ(oracle["album"], album) << name;
  }
}

}  // namespace
}  // namespace sondrel::formats
