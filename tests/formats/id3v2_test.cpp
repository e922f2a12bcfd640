/*
 * Tests TID3v2 by writing hand-built ID3v2 tags, followed by kAudio, to temporary files and
 * reading them back through Read and the field getters. The reading tests cover text encodings,
 * derived genre, year and track, fallback and repeated frames, the 500-byte value cut, extended
 * headers, compression, unsynchronisation and the reported size. The writing tests set fields,
 * sometimes after a Read, then call Write. They check the new tag size, the frame bytes, that the
 * audio after the tag is unchanged, and that TagLib reads the result. Every case goes through a
 * file on disk, so each loop rewrites the same path before reading it.
 */
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <filesystem>

#include "byte_fixtures.h"
#include "formats/id3v2.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

using test::id3v2Frame;
using test::id3v2Tag;
using test::readAll;
using test::writeAll;

// Audio bytes appended after every tag. The write tests compare the file's tail with them to show
// the audio moved intact.
const std::string kAudio = std::string("\xFF\xFB\x90\x00", 4) + std::string(2000, '\x11');

// Prepends encoding byte 0 (Latin-1), which starts a text frame body. For example, "old" becomes 4
// bytes, the body that the 14-byte frame in the write tests counts.
std::string latin1Text(const std::string& s) { return std::string(1, '\0') + s; }

// Uses EXPECT rather than ASSERT, because gtest's fatal assertions only work in void functions. A
// failed read still returns the tag, so the caller's checks report what was read.
TID3v2 readTag(const std::string& path) {
  TID3v2 tag;
  EXPECT_TRUE(tag.Read(path));
  return tag;
}

TEST(ID3v2, TextEncodingsOfEveryVersion) {
  struct Case {
    int version;
    std::string body;
    std::string title;
  } cases[] = {
      {3, latin1Text("Caf\xE9"), "Caf\xC3\xA9"},
      {3, std::string("\x01\xFF\xFE" "A\0\xFF\0", 7), "A\xC3\xBF"},        // UTF-16 LE, U+00FF kept
      {3, std::string("\x01\xFE\xFF\0A\0B", 7), "AB"},                     // UTF-16 BE
      {4, std::string("\x03") + "\xE6\x97\xA5 x", "\xE6\x97\xA5 x"},      // UTF-8
      {4, std::string("\x02\0X\0Y", 5), "XY"},                             // UTF-16 BE without BOM
      // Encoding 1 promises a BOM; the writers that leave it out write little-endian.
      {3, std::string("\x01" "H\0\xE9\0\xE5\x65", 7), "H\xC3\xA9\xE6\x97\xA5"},
      {4, std::string("\x01" "H\0\xE9\0\xE5\x65", 7), "H\xC3\xA9\xE6\x97\xA5"},
      {2, std::string("\x01" "H\0\xE9\0\xE5\x65\0\0", 9), "H\xC3\xA9\xE6\x97\xA5"},
      {2, latin1Text("  old  "), "old"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    // Version 2 tags use three-letter frame ids, hence TT2 in place of TIT2. The last case also
    // shows that version 2 text is trimmed of surrounding spaces.
    writeAll(dir.file("a.mp3"), id3v2Tag(c.version, id3v2Frame(c.version, c.version == 2 ? "TT2" : "TIT2", c.body)) + kAudio);
    EXPECT_EQ(readTag(dir.file("a.mp3")).Title(), c.title) << "version " << c.version;
  }
}

// Genre takes the text after "(17)", or the list name for a bare index, and is empty for an index
// the list does not hold. Track parses the number before the slash, and 0 when it is not a number.
// Year takes the first four characters of TDRC, but TYER wins when both are present, even though
// it comes later.
TEST(ID3v2, DerivedFields) {
  struct Case {
    std::string frames;
    std::string genre, year, trackText;
    uint16_t track;
  } cases[] = {
      {id3v2Frame(3, "TCON", latin1Text("(17)Rock")), "Rock", "", "", 0},
      {id3v2Frame(3, "TCON", latin1Text("(17)")), "Rock", "", "", 0},
      {id3v2Frame(3, "TCON", latin1Text("Rock")), "Rock", "", "", 0},
      {id3v2Frame(3, "TCON", latin1Text("(200)")), "", "", "", 0},
      {id3v2Frame(3, "TRCK", latin1Text("3/12")), "", "", "3/12", 3},
      {id3v2Frame(3, "TRCK", latin1Text("x")), "", "", "x", 0},
      {id3v2Frame(4, "TDRC", latin1Text("2004-05-01")), "", "2004", "", 0},
      {id3v2Frame(4, "TDRC", latin1Text("2004")) + id3v2Frame(4, "TYER", latin1Text("1999")), "", "1999", "", 0},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    // Frames sized for version 3 sit in a version 4 tag. For bodies under 128 bytes the plain and
    // synchsafe size encodings give the same bytes, so the reader sees the same sizes.
    writeAll(dir.file("a.mp3"), id3v2Tag(4, c.frames) + kAudio);
    TID3v2 tag = readTag(dir.file("a.mp3"));
    EXPECT_EQ(tag.Genre(), c.genre);
    EXPECT_EQ(tag.Year(), c.year);
    EXPECT_EQ(tag.TrackText(), c.trackText);
    EXPECT_EQ(tag.Track(), c.track);
  }
}

TEST(ID3v2, CommentLinkAndFallbackFrames) {
  test::TempDir dir;
  // COMM is encoding 0, language "eng", the description "desc" and its terminating zero, then the
  // text; as the only COMM it gives the comment even though it has a description. The WXXX
  // description is UTF-16 with a BOM and a two-byte terminator, and the URL after it is
  // single-byte text.
  std::string frames = id3v2Frame(3, "COMM", std::string("\0eng" "desc\0" "the comment", 20)) +
                       id3v2Frame(3, "WXXX", std::string("\x01\xFF\xFE" "d\0\0\0" "http://x", 15)) +
                       id3v2Frame(3, "TOPE", latin1Text("Original")) + id3v2Frame(3, "TIT1", latin1Text("Group"));
  writeAll(dir.file("a.mp3"), id3v2Tag(3, frames) + kAudio);
  TID3v2 tag = readTag(dir.file("a.mp3"));
  EXPECT_EQ(tag.Comment(), "the comment");
  EXPECT_EQ(tag.Link(), "http://x");
  // There is no TPE1 or TIT2, so TOPE supplies the artist and TIT1 the title.
  EXPECT_EQ(tag.Artist(), "Original");
  EXPECT_EQ(tag.Title(), "Group");
}

// The strings of one frame share a byte order, so a comment text without a BOM
// takes the one its description declared.
TEST(ID3v2, Utf16CommentTextWithoutBomFollowsTheDescription) {
  struct Case {
    const char* name;
    std::string body;  // after encoding and language
  } cases[] = {
      {"little-endian description", std::string("\xFF\xFE" "d\0\0\0" "O\0k\0", 10)},
      {"big-endian description", std::string("\xFE\xFF\0d\0\0" "\0O\0k", 10)},
      {"description without BOM", std::string("d\0\0\0" "O\0k\0", 8)},
      {"empty big-endian description", std::string("\xFE\xFF\0\0" "\0O\0k", 8)},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    // Encoding byte 1 and the language come first. Each case's body then supplies the description,
    // its terminator, and the text "Ok" with no BOM of its own.
    writeAll(dir.file("a.mp3"), id3v2Tag(3, id3v2Frame(3, "COMM", std::string("\x01" "eng", 4) + c.body)) + kAudio);
    EXPECT_EQ(readTag(dir.file("a.mp3")).Comment(), "Ok") << c.name;
  }
}

TEST(ID3v2, LongBodiesAreCutTo500BytesAndLargeV24FramesAreWalked) {
  test::TempDir dir;
  std::string big(600, 'b');
  // The 600-byte frame needs a synchsafe size in version 2.4; the title after
  // it is only found when that size is read right.
  std::string frames = id3v2Frame(4, "TALB", latin1Text(big)) + id3v2Frame(4, "TIT2", latin1Text("after"));
  writeAll(dir.file("a.mp3"), id3v2Tag(4, frames) + kAudio);
  TID3v2 tag = readTag(dir.file("a.mp3"));
  // The 601-byte body (encoding byte plus 600) is cut to 500 bytes, which leaves 499 characters.
  EXPECT_EQ(tag.Album(), std::string(499, 'b'));
  EXPECT_EQ(tag.Title(), "after");
}

// A frame given twice: the first counts, as other readers take it. The comment
// is the COMM frame without a description; described ones are programs' own
// notes (a CDDB track number) and stand only when there is nothing else.
TEST(ID3v2, FirstOfRepeatedFramesAndTheCommentWithoutDescription) {
  struct Case {
    std::string name, frames, artist, comment;
  } cases[] = {
      {"repeated artist", id3v2Frame(3, "TPE1", latin1Text("first")) + id3v2Frame(3, "TPE1", latin1Text("second")),
       "first", ""},
      {"private comment first",
       id3v2Frame(3, "COMM", std::string("\0engCDDB1\0" "12345", 15)) +
           id3v2Frame(3, "COMM", std::string("\0eng\0" "the comment", 16)) +
           id3v2Frame(3, "COMM", std::string("\0eng\0" "a later one", 16)),
       "", "the comment"},
      {"UTF-16 private comment first",
       id3v2Frame(3, "COMM", std::string("\x01" "eng\xFF\xFE" "C\0\0\0\xFF\xFE" "9\0", 14)) +
           id3v2Frame(3, "COMM", std::string("\x01" "eng\xFF\xFE\0\0\xFF\xFE" "O\0k\0", 14)),
       "", "Ok"},
      {"only described comments", id3v2Frame(3, "COMM", std::string("\0engone\0" "1", 9)) +
                                      id3v2Frame(3, "COMM", std::string("\0engtwo\0" "2", 9)),
       "", "1"},
  };
  // In the last case every comment has a description, so the first one, "1", is used.
  test::TempDir dir;
  for (const auto& c : cases) {
    writeAll(dir.file("a.mp3"), id3v2Tag(3, c.frames) + kAudio);
    const TID3v2 tag = readTag(dir.file("a.mp3"));
    EXPECT_EQ(tag.Artist(), c.artist) << c.name;
    EXPECT_EQ(tag.Comment(), c.comment) << c.name;
  }
}

// The 500-byte cut of a long value must not leave half a character, which
// would turn a whole UTF-8 text into Latin-1 mojibake.
TEST(ID3v2, CutValuesEndOnAWholeCharacter) {
  const std::string sun = "\xE6\x97\xA5";  // three bytes in UTF-8
  std::string suns, pairs;
  for (int i = 0; i < 300; ++i) suns += sun;
  // U+1F600 as a UTF-16 little-endian surrogate pair.
  for (int i = 0; i < 200; ++i) pairs += std::string("\x3D\xD8\x00\xDE", 4);
  std::string expectedSuns, expectedPairs = "A";
  // The cut leaves 499 text bytes after the encoding byte. 166 three-byte characters fill 498 of
  // them, and the odd byte is dropped.
  for (int i = 0; i < 166; ++i) expectedSuns += sun;
  // The encoding byte, BOM and "A" take 5 bytes, leaving 495. 123 four-byte pairs fill 492, and
  // the 3 bytes of the split pair are dropped; each pair reads back as four UTF-8 bytes.
  for (int i = 0; i < 123; ++i) expectedPairs += "\xF0\x9F\x98\x80";
  struct Case {
    std::string name;
    int version;
    std::string body, album;
  } cases[] = {
      {"UTF-8", 4, "\x03" + suns, expectedSuns},
      {"UTF-8 labelled Latin-1", 3, std::string(1, '\0') + suns, expectedSuns},
      {"UTF-16 pair", 3, std::string("\x01\xFF\xFE" "A\0", 5) + pairs, expectedPairs},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    writeAll(dir.file("a.mp3"), id3v2Tag(c.version, id3v2Frame(c.version, "TALB", c.body)) + kAudio);
    EXPECT_EQ(readTag(dir.file("a.mp3")).Album(), c.album) << c.name;
  }
}

TEST(ID3v2, ExtendedHeaderIsSkippedAndCompressedFramesIgnored) {
  test::TempDir dir;
  // A version 2.3 extended header: a 4-byte size of 6 that excludes itself, then 6 bytes, 10 in
  // all. The reader must step over it to reach the first frame.
  std::string ext = test::be32s(6) + std::string(6, '\0');
  // Frame flag 0x80 marks TPE1 as compressed. The reader drops it, so the artist stays empty while
  // the next frame still reads.
  std::string frames = ext + id3v2Frame(3, "TPE1", latin1Text("zipped"), 0x80) + id3v2Frame(3, "TIT2", latin1Text("T"));
  // Header flag 0x40 announces the extended header.
  writeAll(dir.file("a.mp3"), id3v2Tag(3, frames, 0, 0x40) + kAudio);
  TID3v2 tag = readTag(dir.file("a.mp3"));
  EXPECT_EQ(tag.Title(), "T");
  EXPECT_EQ(tag.Artist(), "");
}

// Unsynchronisation puts a zero byte after every 0xFF: version 2.3 over the
// whole tag (its flag in the header; the frame sizes count the bytes made
// whole again), version 2.4 frame by frame (the frame's flag 0x02).
TEST(ID3v2, UnsynchronisedTagsAndFramesAreMadeWholeAgain) {
  test::TempDir dir;
  const std::string utf16 = std::string("\x01\xFF\xFE" "A\0\xFF\0", 7);  // "Aÿ" with its byte-order mark
  // The 2.4 TIT2 body as stored: a zero after each 0xFF, including the 0xFF just before the text's
  // own terminating zero.
  const std::string stuffed = std::string("\x01\xFF\0\xFE" "A\0\xFF\0\0", 9);
  std::string frames23 = id3v2Frame(3, "TIT2", utf16) + id3v2Frame(3, "TPE1", latin1Text("B\xFF"));
  std::string stored;
  // Stuffs the whole 2.3 frame area, frame headers included, while each frame's size stays that of
  // its unstuffed bytes.
  for (size_t i = 0; i < frames23.size(); ++i) {
    stored += frames23[i];
    if (frames23[i] == '\xFF') stored += '\0';
  }
  // Header flag 0x80 marks the 2.3 tag as unsynchronised.
  writeAll(dir.file("a.mp3"), id3v2Tag(3, stored, 0, 0x80) + kAudio);
  TID3v2 v3 = readTag(dir.file("a.mp3"));
  EXPECT_EQ(v3.Title(), "A\xC3\xBF");
  EXPECT_EQ(v3.Artist(), "B\xC3\xBF");
  // Frame flag 0x02 marks TIT2 as stuffed. TALB, stored plainly after it, must still read as "C".
  writeAll(dir.file("b.mp3"), id3v2Tag(4, id3v2Frame(4, "TIT2", stuffed, 0x02) + id3v2Frame(4, "TALB", latin1Text("C")), 0, 0x80) + kAudio);
  TID3v2 v4 = readTag(dir.file("b.mp3"));
  EXPECT_EQ(v4.Title(), "A\xC3\xBF");
  EXPECT_EQ(v4.Album(), "C");
}

TEST(ID3v2, SizeIncludesHeaderAndFooterAndIsZeroWhenLargerThanTheFile) {
  test::TempDir dir;
  // Flag 0x10 declares a 2.4 footer. The size counts the 100 bytes of tag body plus the 10-byte
  // header and the 10-byte footer.
  writeAll(dir.file("a.mp3"), id3v2Tag(4, "", 100, 0x10) + std::string(10, 'F') + kAudio);
  EXPECT_EQ(readTag(dir.file("a.mp3")).Size(), 120);  // 100 + header + footer
  // Every size byte is 0x7F, the largest synchsafe value, 268435455 bytes, which is far past this
  // file. Size therefore reports 0 while the tag still counts as present.
  writeAll(dir.file("b.mp3"), std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + kAudio);
  TID3v2 tag = readTag(dir.file("b.mp3"));
  EXPECT_TRUE(tag.Present());
  EXPECT_EQ(tag.Size(), 0);
  // Three bytes cannot hold a 10-byte header, so Read fails.
  writeAll(dir.file("c.mp3"), "ID3");
  TID3v2 shortTag;
  EXPECT_FALSE(shortTag.Read(dir.file("c.mp3")));
}

// One write scenario: the size of the tag already in the file, the title length to write, and the
// tag size expected after Write.
struct WriteCase {
  std::string name;
  int64_t oldTagSize;  // 0: no tag
  size_t titleLength;
  int64_t newTagSize;
};

class ID3v2Write : public testing::TestWithParam<WriteCase> {};

TEST_P(ID3v2Write, TagSizeAndAudioAfterIt) {
  const auto& c = GetParam();
  test::TempDir dir;
  // Padding of oldTagSize - 10 - 14 makes the old tag exactly oldTagSize bytes. The 10 is the tag
  // header and the 14 is the TIT2 frame: a 10-byte header, the encoding byte and "old".
  std::string old = c.oldTagSize ? id3v2Tag(3, id3v2Frame(3, "TIT2", latin1Text("old")),
                                            static_cast<size_t>(c.oldTagSize - 10 - 14))
                                 : "";
  ASSERT_EQ(static_cast<int64_t>(old.size()), c.oldTagSize);
  writeAll(dir.file("a.mp3"), old + kAudio);
  TID3v2 tag;
  tag.SetTitle(std::string(c.titleLength, 't'));
  tag.SetTrack(3);
  ASSERT_TRUE(tag.Write(dir.file("a.mp3")));
  std::string file = readAll(dir.file("a.mp3"));
  ASSERT_EQ(static_cast<int64_t>(file.size()), c.newTagSize + static_cast<int64_t>(kAudio.size()));
  EXPECT_EQ(file.substr(static_cast<size_t>(c.newTagSize)), kAudio);
  TID3v2 back = readTag(dir.file("a.mp3"));
  EXPECT_EQ(back.MajorVersion(), 3);
  EXPECT_EQ(back.Size(), c.newTagSize);
  // Titles longer than 499 characters are written whole but read back cut.
  EXPECT_EQ(back.Title(), std::string(std::min<size_t>(c.titleLength, 499), 't'));
  EXPECT_EQ(back.TrackText(), "3");
}

// A 2048-byte tag that holds the new frames is rewritten in place, and a 5000-byte one is rebuilt
// at 4096. A file with no tag, or one too small, gets 4096. Frames that exceed that get no
// padding: 10 for the header, 11 + 5000 for TIT2 and 12 for TRCK "3".
INSTANTIATE_TEST_SUITE_P(Layouts, ID3v2Write,
                         testing::Values(WriteCase{"InPlace2048", 2048, 300, 2048},
                                         WriteCase{"Rebuild5000To4096", 5000, 300, 4096},
                                         WriteCase{"NoTagGets4096", 0, 300, 4096},
                                         WriteCase{"TooSmallGrows", 100, 300, 4096},
                                         WriteCase{"BigFramesNoPadding", 0, 5000, 10 + 11 + 5000 + 12}),
                         [](const auto& info) { return info.param.name; });

TEST(ID3v2, WritesUtf16WhenTextDoesNotFitLatin1AndKeepsOtherFrames) {
  test::TempDir dir;
  // The APIC body is encoding 0, a MIME type ending in a zero, a picture type byte, an empty
  // description and the image bytes: 21 bytes in all.
  std::string picture = id3v2Frame(4, "APIC", std::string("\0image/png\0\x03\0PNGDATA", 21));
  writeAll(dir.file("a.mp3"), id3v2Tag(4, id3v2Frame(4, "TIT2", latin1Text("old")) + picture, 200) + kAudio);
  TID3v2 tag;
  ASSERT_TRUE(tag.Read(dir.file("a.mp3")));
  tag.SetTitle("\xE6\x97\xA5\xE6\x9C\xAC");
  tag.SetArtist("Caf\xC3\xA9");
  tag.SetComment("\xCE\xB1");
  ASSERT_TRUE(tag.Write(dir.file("a.mp3")));
  std::string file = readAll(dir.file("a.mp3"));
  // TIT2 has size 7: encoding 1, a BOM and two UTF-16 little-endian characters. TPE1 has size 5:
  // encoding 0, "Caf" and one Latin-1 byte, because that text fits Latin-1.
  EXPECT_NE(file.find(std::string("TIT2\0\0\0\x07\0\0\x01\xFF\xFE\xE5\x65", 15)), std::string::npos);
  EXPECT_NE(file.find(std::string("TPE1\0\0\0\x05\0\0\0Caf\xE9", 15)), std::string::npos);
  // The picture frame, never set through TID3v2, survives the rewrite.
  EXPECT_NE(file.find("PNGDATA"), std::string::npos);
  TID3v2 back = readTag(dir.file("a.mp3"));
  EXPECT_EQ(back.Title(), "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(back.Artist(), "Caf\xC3\xA9");
  EXPECT_EQ(back.Comment(), "\xCE\xB1");
}

// A 2.3 tag written over a 2.4 one holds only what 2.3 can: text in UTF-8
// becomes UTF-16, frames only 2.4 defines are left out. TagLib reads the result.
TEST(ID3v2, WritingOverVersion24ConvertsOrDropsWhat23CannotHold) {
  test::TempDir dir;
  // TPE2, TXXX and USLT carry UTF-8 (encoding 3) and TPE3 carries UTF-16 without a BOM (encoding
  // 2); version 2.3 has neither encoding. TDRL and TSOP are frames that only 2.4 defines.
  const std::string frames =
      id3v2Frame(4, "TIT2", latin1Text("old")) + id3v2Frame(4, "TPE2", "\x03" "\xC3\x9Cn\xC3\xAF") +
      id3v2Frame(4, "TXXX", std::string("\x03MOOD\0\xC3\x9F", 8)) +
      id3v2Frame(4, "USLT", std::string("\x03" "eng\0" "la \xC3\xA0", 10)) +
      id3v2Frame(4, "TPE3", std::string("\x02\0X\0Y", 5)) + id3v2Frame(4, "TDRL", "\x03" "2001") +
      id3v2Frame(4, "TSOP", "\x03" "Sorted") + id3v2Frame(4, "APIC", std::string("\0image/png\0\x03\0PNGDATA", 21));
  writeAll(dir.file("a.mp3"), id3v2Tag(4, frames, 100) + kAudio);
  TID3v2 tag = readTag(dir.file("a.mp3"));
  tag.SetTitle("new");
  ASSERT_TRUE(tag.Write(dir.file("a.mp3")));

  // TagLib parses the file on its own, so these checks cover what another reader sees.
  TagLib::MPEG::File f(dir.file("a.mp3").c_str());
  ASSERT_TRUE(f.hasID3v2Tag());
  TagLib::ID3v2::Tag* v2 = f.ID3v2Tag();
  EXPECT_EQ(v2->header()->majorVersion(), 3u);
  const auto& map = v2->frameListMap();
  EXPECT_EQ(map.contains("TDRL"), false);
  EXPECT_EQ(map.contains("TSOP"), false);
  ASSERT_TRUE(map.contains("APIC"));
  for (const char* id : {"TPE2", "TPE3"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(map.contains(id));
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(map[id].front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textEncoding(), TagLib::String::UTF16);
  }
  EXPECT_EQ(map["TPE2"].front()->toString().to8Bit(true), "\xC3\x9Cn\xC3\xAF");
  EXPECT_EQ(map["TPE3"].front()->toString().to8Bit(true), "XY");
  ASSERT_TRUE(map.contains("TXXX"));
  auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(map["TXXX"].front());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->textEncoding(), TagLib::String::UTF16);
  EXPECT_EQ(user->description().to8Bit(true), "MOOD");
  EXPECT_EQ(user->fieldList().back().to8Bit(true), "\xC3\x9F");
  ASSERT_TRUE(map.contains("USLT"));
  auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(map["USLT"].front());
  ASSERT_NE(lyrics, nullptr);
  EXPECT_EQ(lyrics->textEncoding(), TagLib::String::UTF16);
  EXPECT_EQ(lyrics->text().to8Bit(true), "la \xC3\xA0");
  EXPECT_EQ(v2->title().to8Bit(true), "new");
}

// A tag without padding whose last frame ends exactly where the tag ends: that
// frame (a picture, which the writer carries over) comes through whole.
TEST(ID3v2, TheLastFrameOfATagWithoutPaddingIsCarriedOver) {
  test::TempDir dir;
  const std::string image = "\x89PNG" + std::string(300, '\x42');
  const std::string apic = std::string("\0image/png\0\x03\0", 13) + image;
  for (int version : {3, 4}) {
    SCOPED_TRACE("version " + std::to_string(version));
    writeAll(dir.file("a.mp3"),
             id3v2Tag(version, id3v2Frame(version, "TIT2", latin1Text("old")) + id3v2Frame(version, "APIC", apic), 0) +
                 kAudio);
    TID3v2 tag = readTag(dir.file("a.mp3"));
    tag.SetTitle("new");
    ASSERT_TRUE(tag.Write(dir.file("a.mp3")));
    const std::string file = readAll(dir.file("a.mp3"));
    // The audio must follow the rebuilt tag unchanged.
    EXPECT_EQ(file.substr(file.size() - kAudio.size()), kAudio);
    TagLib::MPEG::File f(dir.file("a.mp3").c_str());
    ASSERT_TRUE(f.hasID3v2Tag());
    EXPECT_EQ(f.ID3v2Tag()->title().to8Bit(true), "new");
    const auto& pictures = f.ID3v2Tag()->frameListMap()["APIC"];
    ASSERT_EQ(pictures.size(), 1u);
    auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mimeType().to8Bit(), "image/png");
    EXPECT_EQ(std::string(picture->picture().data(), picture->picture().size()), image);
  }
}

TEST(ID3v2, ReadOnlyFileIsWrittenAndKeepsItsPermissions) {
  test::TempDir dir;
  writeAll(dir.file("a.mp3"), id3v2Tag(3, "", 1000) + kAudio);
  namespace fs = std::filesystem;
  // Only the owner may read. Write must still update the file and leave this permission set as it
  // was.
  fs::permissions(dir.file("a.mp3"), fs::perms::owner_read);
  TID3v2 tag;
  tag.SetTitle("ro");
  ASSERT_TRUE(tag.Write(dir.file("a.mp3")));
  EXPECT_EQ(readTag(dir.file("a.mp3")).Title(), "ro");
  EXPECT_EQ(fs::status(dir.file("a.mp3")).permissions(), fs::perms::owner_read);
}

TEST(ID3v2, MissingFileFails) {
  TID3v2 tag;
  EXPECT_FALSE(tag.Read("/nonexistent.mp3"));
  // Write reports failure too when there is no file to update.
  EXPECT_FALSE(tag.Write("/nonexistent.mp3"));
}

}  // namespace
}  // namespace sondrel::formats
