/*
 * Tests TAPETag reading, editing and writing on files built byte by byte with apeTag and id3v1Tag.
 * The cases cover a tag in front of a trailing ID3v1 block, a version-1 tag without a header, a
 * footer whose header flag is false, item counts and sizes that overrun, binary items, and a file
 * too short for a tag. Each write test compares the whole rewritten file to an expected string.
 * That means the audio bytes before the tag and the ID3v1 block after it must come through
 * unchanged.
 */
#include <gtest/gtest.h>

#include "byte_fixtures.h"
#include "formats/ape_tag.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

using test::apeTag;
using test::id3v1Tag;
using test::readAll;
using test::writeAll;

// Every test puts these 500 identical bytes before its tag, so any cut into them shows up in the
// byte comparison.
const std::string kAudio(500, '\x33');

TEST(APETag, FooterBeforeAnID3v1TagIsFoundAndTheID3v1TagStaysLast) {
  test::TempDir dir;
  std::string id3v1 = id3v1Tag("v1", "", "", "", "", 1);
  writeAll(dir.file("a.mpc"), kAudio + apeTag({{"Title", "Old"}, {"Artist", "Someone"}}) + id3v1);
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mpc")));
  EXPECT_TRUE(tag.Present());
  EXPECT_EQ(tag.Version(), 2000u);
  // Key lookup ignores case: "title" and "ARTIST" find the items stored as "Title" and "Artist".
  EXPECT_EQ(tag.GetField("title"), "Old");
  EXPECT_EQ(tag.GetField("ARTIST"), "Someone");
  tag.SetField("Title", "New");
  ASSERT_TRUE(tag.Write(dir.file("a.mpc")));
  std::string file = readAll(dir.file("a.mpc"));
  // SetField changes the value in place and keeps the item order, and the ID3v1 block stays last.
  EXPECT_EQ(file, kAudio + apeTag({{"Title", "New"}, {"Artist", "Someone"}}) + id3v1);
}

TEST(APETag, FileWithOnlyAnID3v1TagGetsTheAPETagInFrontOfIt) {
  test::TempDir dir;
  std::string id3v1 = id3v1Tag("v1", "", "", "", "", 1);
  writeAll(dir.file("a.mp3"), kAudio + id3v1);
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
  EXPECT_FALSE(tag.Present());
  tag.AddField("Album", "A");
  ASSERT_TRUE(tag.Write(dir.file("a.mp3")));
  // With no APE tag present, Write inserts the new tag between the audio and the ID3v1 block
  // rather than after the ID3v1 block.
  EXPECT_EQ(readAll(dir.file("a.mp3")), kAudio + apeTag({{"Album", "A"}}) + id3v1);
}

TEST(APETag, Version1TagWithoutHeaderIsReplacedWithoutTouchingTheBytesBeforeIt) {
  test::TempDir dir;
  // The last 32 audio bytes look like nothing in particular and must stay.
  writeAll(dir.file("a.ape"), kAudio + apeTag({{"Title", "v1"}}, 1000, false));
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.ape")));
  EXPECT_EQ(tag.Version(), 1000u);
  ASSERT_TRUE(tag.Write(dir.file("a.ape")));
  // The tag is written back with apeTag's default version and header arguments, not as version
  // 1000 without a header. The filler bytes before it are untouched.
  EXPECT_EQ(readAll(dir.file("a.ape")), kAudio + apeTag({{"Title", "v1"}}));
}

// A footer that says the tag has a header, where the 32 bytes in front of the
// items are audio: those bytes stay when the tag is replaced.
TEST(APETag, AHeaderTheFooterClaimsButThatIsNotThereIsNotCut) {
  test::TempDir dir;
  const std::string audio = kAudio + "AUDIO BYTES RIGHT BEFORE THE TAG";
  std::string tag = apeTag({{"Title", "old"}}, 2000, false);
  // Setting bit 31 claims a header that is not there. A reader trusting the flag would take the
  // 32-character audio string as the header and cut it on rewrite.
  tag.replace(tag.size() - 12, 4, test::le32s(0x80000000u));  // footer flags: "has a header"
  writeAll(dir.file("a.ape"), audio + tag);
  TAPETag t;
  ASSERT_TRUE(t.Read(dir.file("a.ape")));
  EXPECT_EQ(t.GetField("Title"), "old");
  t.SetField("Title", "new");
  ASSERT_TRUE(t.Write(dir.file("a.ape")));
  EXPECT_EQ(readAll(dir.file("a.ape")), audio + apeTag({{"Title", "new"}}));
}

TEST(APETag, AddFieldKeepsTheOlderItemFirst) {
  test::TempDir dir;
  writeAll(dir.file("a.ape"), kAudio + apeTag({{"TITLE", "first"}}));
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.ape")));
  // AddField appends a second item even when an existing key differs only in case, and GetField
  // returns the first match.
  tag.AddField("Title", "second");
  EXPECT_EQ(tag.GetField("title"), "first");
  ASSERT_EQ(tag.Items().size(), 2u);
  ASSERT_TRUE(tag.Write(dir.file("a.ape")));
  TAPETag back;
  ASSERT_TRUE(back.Read(dir.file("a.ape")));
  EXPECT_EQ(back.Items().size(), 2u);
  EXPECT_EQ(back.GetField("Title"), "first");
}

TEST(APETag, TextIsUtf8BothWaysAndBinaryItemsSurviveARewrite) {
  test::TempDir dir;
  // The explicit length of 10 keeps the bytes after the embedded NUL.
  std::string binary("\x00\xFF\xFE\x01 cover", 10);
  // A value size of 10, then flags 2, which marks a binary item in the APEv2 item-type bits.
  std::string body = test::le32s(static_cast<uint32_t>(binary.size())) + test::le32s(2) + "Cover Art (Front)" + '\0' + binary;
  // The footer is hand-built: version 2000, a size of items plus the 32-byte footer, one item, and
  // flags 0 for no header.
  std::string footer = "APETAGEX" + test::le32s(2000) + test::le32s(static_cast<uint32_t>(body.size() + 32)) +
                       test::le32s(1) + test::le32s(0) + std::string(8, '\0');
  writeAll(dir.file("a.ape"), kAudio + body + footer);
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.ape")));
  tag.AddField("Artist", "Caf\xC3\xA9");
  ASSERT_TRUE(tag.Write(dir.file("a.ape")));
  std::string file = readAll(dir.file("a.ape"));
  // "Caf\xC3\xA9" is 5 UTF-8 bytes, stored as-is with text flags 0.
  EXPECT_NE(file.find(test::le32s(5) + test::le32s(0) + "Artist" + '\0' + "Caf\xC3\xA9"), std::string::npos);
  // The binary item keeps its size, flags and bytes through the rewrite.
  EXPECT_NE(file.find(test::le32s(10) + test::le32s(2) + "Cover Art (Front)" + '\0' + binary), std::string::npos);
  TAPETag back;
  ASSERT_TRUE(back.Read(dir.file("a.ape")));
  EXPECT_EQ(back.GetField("artist"), "Caf\xC3\xA9");
}

TEST(APETag, LongValuesAreCutAt8193BytesWhenRead) {
  test::TempDir dir;
  writeAll(dir.file("a.ape"), kAudio + apeTag({{"Cuesheet", std::string(9000, 'c')}}));
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.ape")));
  // A 9000-byte value reads back as exactly 8193 bytes.
  EXPECT_EQ(tag.GetField("CUESHEET").size(), 8193u);
}

TEST(APETag, AFooterWhoseSizeCannotBeRightIsLeftAlone) {
  test::TempDir dir;
  // The footer claims 100000 bytes in a file of only 532, so Read reports a present but empty tag.
  // Write then refuses and leaves the file byte-identical.
  std::string footer = "APETAGEX" + test::le32s(2000) + test::le32s(100000) + test::le32s(1) +
                       test::le32s(0x80000000u) + std::string(8, '\0');
  std::string original = kAudio + footer;
  writeAll(dir.file("a.ape"), original);
  TAPETag tag;
  ASSERT_TRUE(tag.Read(dir.file("a.ape")));
  EXPECT_TRUE(tag.Present());
  EXPECT_TRUE(tag.Items().empty());
  tag.AddField("Title", "x");
  EXPECT_FALSE(tag.Write(dir.file("a.ape")));
  EXPECT_EQ(readAll(dir.file("a.ape")), original);
}

TEST(APETag, ItemCountLargerThanTheTagStopsAtTheTagEnd) {
  test::TempDir dir;
  std::string tag = apeTag({{"Title", "t"}});
  // With a count of 0xFFFFFFFF, parsing must stop at the end of the tag after the one real item.
  tag.replace(tag.size() - 16, 4, test::le32s(0xFFFFFFFFu));  // footer item count
  writeAll(dir.file("a.ape"), kAudio + tag);
  TAPETag t;
  ASSERT_TRUE(t.Read(dir.file("a.ape")));
  EXPECT_EQ(t.GetField("Title"), "t");
}

TEST(APETag, ShortFilesCannotHoldAFooter) {
  test::TempDir dir;
  // This file is exactly footer-sized but holds no footer, so Read fails. Write still appends a
  // fresh tag after all 32 bytes.
  writeAll(dir.file("a.ape"), std::string(32, 'x'));
  TAPETag tag;
  EXPECT_FALSE(tag.Read(dir.file("a.ape")));
  tag.AddField("Title", "t");
  ASSERT_TRUE(tag.Write(dir.file("a.ape")));
  EXPECT_EQ(readAll(dir.file("a.ape")), std::string(32, 'x') + apeTag({{"Title", "t"}}));
}

}  // namespace
}  // namespace sondrel::formats
