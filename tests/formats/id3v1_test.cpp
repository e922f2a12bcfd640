/*
 * Tests TID3v1 reading, saving and removing the 128-byte ID3v1 tag and an optional Lyrics3 v2
 * block in front of it. The files are built from filler bytes with lyricsBlock and id3v1Tag. The
 * cases cover ID3v1.1 track detection from comment bytes 28 and 29, genre lookup, Lyrics3 fields
 * that override the short fields, Latin-1 conversion, and the rule that Save writes only values
 * set on the object, not values read from another file.
 */
#include <gtest/gtest.h>

#include "byte_fixtures.h"
#include "formats/id3v1.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

using test::id3v1Tag;
using test::readAll;
using test::writeAll;

const std::string kAudio(1000, '\x55');

std::string lyricsBlock(const std::string& fields) {
  std::string body = "LYRICSBEGIN" + fields;
  char size[8];
  // The six-digit size counts the body including "LYRICSBEGIN": 10 bytes of fields give "000021".
  // An 8-byte buffer holds the six digits and the NUL.
  std::snprintf(size, sizeof size, "%06zu", body.size());
  return body + size + "LYRICS200";
}

TEST(ID3v1, RevisionFromTheTwoBytesBeforeTheGenre) {
  struct Case {
    char b125, b126;
    int revision;
    size_t commentLength;
    int track;
  } cases[] = {
      {0, 5, 2, 28, 5},
      {0, 0, 1, 30, 0},
      {' ', 'x', 2, 28, 'x'},
      {' ', ' ', 1, 30, 0},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    std::string comment(30, 'c');
    comment[28] = c.b125;
    comment[29] = c.b126;
    writeAll(dir.file("a.mp3"), kAudio + id3v1Tag("Title", "Artist", "Album", "1999", comment, 17));
    TID3v1 tag;
    ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
    EXPECT_TRUE(tag.Present());
    EXPECT_EQ(tag.Revision(), c.revision);
    EXPECT_EQ(tag.Track(), c.track);
    std::string expected = std::string(c.commentLength, 'c');
    if (c.commentLength == 30) expected = comment.substr(0, 30);
    while (!expected.empty() && static_cast<unsigned char>(expected.back()) <= 32) expected.pop_back();
    EXPECT_EQ(tag.Comment(), expected);
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.GenreName(), "Rock");
  }
}

TEST(ID3v1, GenreIndexOutsideTheTableReadsAsEmptyName) {
  test::TempDir dir;
  // 148 lies past the genre table, so the index is kept but the name is empty.
  writeAll(dir.file("a.mp3"), kAudio + id3v1Tag("", "", "", "", "", 148));
  TID3v1 tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
  EXPECT_EQ(tag.GenreIndex(), 148);
  EXPECT_EQ(tag.GenreName(), "");
}

TEST(ID3v1, Lyrics3FieldsSupersedeTheShortFieldsAndNormaliseLineEnds) {
  test::TempDir dir;
  std::string longTitle(40, 'T');
  // Each field is a three-letter id, a five-digit length and its data. IND "10" flags what
  // follows, ETT carries the 40-character title, and LYR holds a lone CR.
  std::string fields = "IND00002" "10" "ETT00040" + longTitle + "LYR00003a\rb" "AUT00004 Bob" "IMG00003 x ";
  writeAll(dir.file("a.mp3"), kAudio + lyricsBlock(fields) + id3v1Tag(longTitle.substr(0, 30), "", "", "", "", 1));
  TID3v1 tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
  EXPECT_TRUE(tag.HasLyrics3());
  // The size is 11 bytes of "LYRICSBEGIN" plus the fields, matching the six-digit value in the
  // block.
  EXPECT_EQ(tag.Lyrics3Size(), static_cast<int64_t>(11 + fields.size()));
  EXPECT_EQ(tag.FullTitle(), longTitle);
  // A lone CR is read as CRLF.
  EXPECT_EQ(tag.Lyrics(), "a\r\nb");
  EXPECT_EQ(tag.Author(), "Bob");
  // The author loses its leading space but the image link keeps its spaces.
  EXPECT_EQ(tag.ImageLink(), " x ");
  // The extra 15 bytes are the six size digits and "LYRICS200", followed by the 128-byte tag.
  EXPECT_EQ(tag.TagTotalSize(), tag.Lyrics3Size() + 15 + 128);
}

TEST(ID3v1, Lyrics3SizeThatPointsOutsideTheFileMeansNoBlock) {
  test::TempDir dir;
  // 999999 points far before the start of this 145-byte file, so the block is ignored while the
  // tag itself still reads.
  writeAll(dir.file("a.mp3"), "xx" "999999LYRICS200" + id3v1Tag("t", "", "", "", "", 1));
  TID3v1 tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
  EXPECT_FALSE(tag.HasLyrics3());
  EXPECT_EQ(tag.Lyrics3Size(), 0);
}

TEST(ID3v1, FilesShorterThanATagHaveNoTagAndCanGetOne) {
  test::TempDir dir;
  writeAll(dir.file("short.mp3"), "abc");
  TID3v1 tag;
  ASSERT_TRUE(tag.Read(dir.file("short.mp3")));
  EXPECT_FALSE(tag.Present());
  tag.SetTitle("T");
  ASSERT_TRUE(tag.Save(dir.file("short.mp3")));
  // Save on a file without a tag appends one, and an unset genre is written as 255.
  EXPECT_EQ(readAll(dir.file("short.mp3")), "abc" + id3v1Tag("T", "", "", "", "", 255));
}

TEST(ID3v1, LongTitleIsCutInTheTagAndKeptWholeInLyrics3) {
  test::TempDir dir;
  writeAll(dir.file("a.mp3"), kAudio);
  std::string title = "0123456789012345678901234567890123456789";
  TID3v1 tag;
  tag.SetTitle(title);
  tag.SetGenre("rock");
  tag.SetLyrics("la la");
  tag.SetTrack(7);
  ASSERT_TRUE(tag.Save(dir.file("a.mp3")));
  std::string file = readAll(dir.file("a.mp3"));
  EXPECT_EQ(file.substr(0, kAudio.size()), kAudio);
  // The title field starts 3 bytes into the tag and keeps only the first 30 characters.
  EXPECT_EQ(file.substr(file.size() - 128 + 3, 30), title.substr(0, 30));
  // "rock" is matched to genre 17 regardless of case.
  EXPECT_EQ(static_cast<uint8_t>(file.back()), 17);
  // A zero at byte 125 and the track at 126 make this an ID3v1.1 tag.
  EXPECT_EQ(file[file.size() - 3], '\0');
  EXPECT_EQ(file[file.size() - 2], 7);

  TID3v1 back;
  ASSERT_TRUE(back.Read(dir.file("a.mp3")));
  // The full 40-character title survives because Save also wrote a Lyrics3 block.
  EXPECT_EQ(back.FullTitle(), title);
  EXPECT_EQ(back.Lyrics(), "la la");
  EXPECT_EQ(back.Track(), 7);
  EXPECT_EQ(back.GenreName(), "Rock");
}

TEST(ID3v1, SaveReplacesALyricsOnlyBlockWithABareTag) {
  test::TempDir dir;
  writeAll(dir.file("a.mp3"), kAudio + lyricsBlock("IND0000200" "INF00004note"));
  TID3v1 tag;
  tag.SetTitle("New");
  ASSERT_TRUE(tag.Save(dir.file("a.mp3")));
  // Save without a prior Read still finds the old Lyrics3 block and removes it, leaving a bare
  // tag.
  EXPECT_EQ(readAll(dir.file("a.mp3")), kAudio + id3v1Tag("New", "", "", "", "", 255));
  EXPECT_TRUE(tag.Present());
  EXPECT_FALSE(tag.HasLyrics3());
}

TEST(ID3v1, TextOutsideLatin1IsWrittenAsLatin1OrQuestionMarks) {
  test::TempDir dir;
  writeAll(dir.file("a.mp3"), kAudio);
  TID3v1 tag;
  tag.SetArtist("Caf\xC3\xA9");
  tag.SetAlbum("\xE6\x97\xA5\xE6\x9C\xAC");
  ASSERT_TRUE(tag.Save(dir.file("a.mp3")));
  std::string file = readAll(dir.file("a.mp3"));
  // The artist field starts at offset 33. "Café" becomes four Latin-1 bytes with é as 0xE9,
  // followed by NUL padding.
  EXPECT_EQ(file.substr(file.size() - 128 + 33, 5), std::string("Caf\xE9\0", 5));
  // The album field starts at 63. Each of the two characters outside Latin-1 becomes one '?'.
  EXPECT_EQ(file.substr(file.size() - 128 + 63, 3), std::string("??\0", 3));
  TID3v1 back;
  ASSERT_TRUE(back.Read(dir.file("a.mp3")));
  // Reading converts Latin-1 back to UTF-8.
  EXPECT_EQ(back.Artist(), "Caf\xC3\xA9");
}

TEST(ID3v1, ValuesReadFromAnotherFileAreNotWrittenIntoThisOne) {
  test::TempDir dir;
  writeAll(dir.file("source.mp3"),
           kAudio + lyricsBlock("IND0000210" "LYR00005words" "AUT00003Ann") + id3v1Tag("S", "", "", "", std::string(28, 'c') + std::string("\0\x09", 2), 1));
  writeAll(dir.file("target.mp3"), kAudio);
  TID3v1 tag;
  ASSERT_TRUE(tag.Read(dir.file("source.mp3")));
  // A NUL at byte 125 and 0x09 at byte 126 give track 9.
  EXPECT_EQ(tag.Track(), 9);
  tag.SetTitle("Copied title");
  ASSERT_TRUE(tag.Save(dir.file("target.mp3")));
  TID3v1 back;
  ASSERT_TRUE(back.Read(dir.file("target.mp3")));
  EXPECT_EQ(back.Title(), "Copied title");
  // Only the title was set, so the source's track, lyrics and Lyrics3 block do not follow into the
  // target.
  EXPECT_EQ(back.Track(), 0);
  EXPECT_FALSE(back.HasLyrics3());
  EXPECT_EQ(back.Lyrics(), "");
}

TEST(ID3v1, RemoveTakesTagAndLyricsAndLeavesTheAudio) {
  test::TempDir dir;
  writeAll(dir.file("a.mp3"), kAudio + lyricsBlock("IND0000200" "EAR00031" + std::string(31, 'A')) + id3v1Tag("t", "", "", "", "", 1));
  TID3v1 tag;
  // Remove cuts the Lyrics3 block together with the tag that follows it.
  ASSERT_TRUE(tag.Remove(dir.file("a.mp3")));
  EXPECT_EQ(readAll(dir.file("a.mp3")), kAudio);
  ASSERT_TRUE(tag.Remove(dir.file("a.mp3")));  // nothing left: succeeds untouched
  EXPECT_EQ(readAll(dir.file("a.mp3")), kAudio);
}

TEST(ID3v1, MissingFileIsAFailure) {
  TID3v1 tag;
  // Both calls fail because the directory does not exist.
  EXPECT_FALSE(tag.Read("/nonexistent/x.mp3"));
  EXPECT_FALSE(tag.Save("/nonexistent/x.mp3"));
}

}  // namespace
}  // namespace sondrel::formats
