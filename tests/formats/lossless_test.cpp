/*
 * Tests the lossless readers: TFLACfile reading and writing, and header parsing in TWAVPackfile,
 * TOptimFrog, TMonkey, TTTA and TMPEGplus. Each test builds a file from byte helpers, writes it to
 * a temporary directory, calls Read and checks the fields. The FLAC tests also call SetTag and
 * Write, then read the file again to check block sizes, padding, kept tags, and that the audio
 * bytes after the metadata are unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "byte_fixtures.h"
#include "formats/flac_file.h"
#include "formats/monkey.h"
#include "formats/musepack.h"
#include "formats/optimfrog.h"
#include "formats/tta.h"
#include "formats/vorbis_comment.h"
#include "formats/wavpack_file.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

using test::flacBlock;
using test::flacStreamInfo;
using test::le16s;
using test::le32s;
using test::readAll;
using test::writeAll;

// Audio bytes placed after the metadata. The write tests compare the file's tail with them.
const std::string kFrames = std::string("\xFF\xF8\x69\x08", 4) + std::string(3000, '\x5A');

// Renders a comment block body with the vendor "vendor" through TVorbisComment::Render and copies
// the bytes into a string.
std::string vorbisBlockBody(const std::vector<std::pair<std::string, std::string>>& items) {
  Bytes b = TVorbisComment::Render("vendor", items, false);
  return {b.begin(), b.end()};
}

std::string flacFile(const std::string& blocks) {
  // The marker, then STREAMINFO (type 0: 44100 Hz, 2 channels, 16 bits, 441000 samples), then the
  // given blocks and kFrames. STREAMINFO carries the last-block flag only when no blocks follow.
  return "fLaC" + flacBlock(0, blocks.empty(), flacStreamInfo(44100, 2, 16, 441000)) + blocks + kFrames;
}

// Read's result is ignored; the tests check Valid instead.
TFLACfile readFlac(const std::string& path) {
  TFLACfile f;
  f.Read(path);
  return f;
}

TEST(FLACfile, StreamInfoAndRatio) {
  test::TempDir dir;
  std::string file = flacFile(flacBlock(1, true, std::string(100, '\0')));
  file.resize(1000000, '\x5A');
  writeAll(dir.file("a.flac"), file);
  TFLACfile f = readFlac(dir.file("a.flac"));
  ASSERT_TRUE(f.Valid());
  EXPECT_EQ(f.SampleRate(), 44100);
  EXPECT_EQ(f.Channels(), 2);
  EXPECT_EQ(f.BitsPerSample(), 16);
  EXPECT_EQ(f.Samples(), 441000u);
  // The ratio is file size over raw PCM size: 1000000 / (441000 × 2 channels × 2 bytes) = 0.5669,
  // reported as 56.69.
  EXPECT_NEAR(f.Ratio(), 56.69, 0.005);
  EXPECT_EQ(f.ChannelModeName(), "Stereo");
}

TEST(FLACfile, DamagedLaterBlocksKeepTheStreamAndCommentsButBlockWriting) {
  test::TempDir dir;
  const std::string comments = flacBlock(4, false, vorbisBlockBody({{"TITLE", "kept"}}));
  struct Case {
    std::string name, blocks;
    bool damaged;
  } cases[] = {
      {"picture block", flacBlock(6, true, std::string(40, 'p')), false},
      {"reserved type 7", flacBlock(7, true, std::string(40, 'r')), true},
      {"invalid type 127", flacBlock(127, true, ""), true},
      {"empty block then more", flacBlock(2, false, "") + flacBlock(1, true, std::string(10, '\0')), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(dir.file("a.flac"), flacFile(comments + c.blocks));
    TFLACfile f = readFlac(dir.file("a.flac"));
    // FFmpeg plays such files; only what lies past the damage is lost.
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Title(), "kept");
    f.SetTag("TITLE", "new");
    // Writing is refused after a reserved or invalid block type, while a picture block or an empty
    // block does not stop it.
    EXPECT_EQ(f.Write(dir.file("a.flac")), !c.damaged);
  }
  // A block running past the end of the file: the file was cut off before
  // its audio, so there is no stream to speak of.
  writeAll(dir.file("a.flac"), flacFile(comments + flacBlock(1, true, "").substr(0, 1) + test::be24s(0xFFFFFF)));
  EXPECT_FALSE(readFlac(dir.file("a.flac")).Valid());
}

TEST(FLACfile, CommentsFillFieldsAndKeepEverythingElse) {
  test::TempDir dir;
  writeAll(dir.file("a.flac"), flacFile(flacBlock(4, true, vorbisBlockBody({{"title", "T"}, {"TITLE", "T2"}, {"MOOD", "calm"}, {"CUSTOM", "c"}}))));
  TFLACfile f = readFlac(dir.file("a.flac"));
  EXPECT_EQ(f.Title(), "T");
  EXPECT_EQ(f.GetTag("mood"), "calm");
  // Names match regardless of case. The first title fills the field, and the second stays in
  // Extras with the unknown CUSTOM; MOOD, a named field, does not.
  EXPECT_EQ(f.Extras(), (TFLACfile::ExtraItems{{"TITLE", "T2"}, {"CUSTOM", "c"}}));
  EXPECT_EQ(f.Vendor(), "vendor");
  EXPECT_TRUE(f.HasComments());
}

TEST(FLACfile, GrowingCommentFitsIntoThePaddingInPlace) {
  test::TempDir dir;
  std::string seek = flacBlock(3, false, std::string(18, 's'));
  // vendor 4 + 6, count 4, item 4 + "TITLE=" + text: 24 bytes around the title
  std::string comment = vorbisBlockBody({{"TITLE", std::string(176, 'o')}});
  ASSERT_EQ(comment.size(), 200u);
  writeAll(dir.file("a.flac"), flacFile(seek + flacBlock(4, false, comment) + flacBlock(1, true, std::string(4096, '\0'))));
  const size_t before = readAll(dir.file("a.flac")).size();
  TFLACfile f = readFlac(dir.file("a.flac"));
  // The 300 extra bytes (500 - 200) come out of the 4096 bytes of padding, leaving 3796, so the
  // file size does not change.
  f.SetTag("TITLE", std::string(476, 't'));  // a 500-byte block body
  ASSERT_TRUE(f.Write(dir.file("a.flac")));
  std::string file = readAll(dir.file("a.flac"));
  EXPECT_EQ(file.size(), before);
  EXPECT_EQ(file.substr(file.size() - kFrames.size()), kFrames);
  // 4 bytes of marker, then the 38-byte STREAMINFO block and the 22-byte seek table block.
  const size_t commentAt = 4 + 38 + seek.size();
  EXPECT_EQ(file.substr(commentAt, 4), std::string("\x04\x00\x01\xF4", 4));  // 500 bytes
  EXPECT_EQ(file.substr(commentAt + 504, 4), std::string("\x81\x00\x0E\xD4", 4));  // 3796 bytes of padding
  TFLACfile back = readFlac(dir.file("a.flac"));
  EXPECT_TRUE(back.Valid());
  EXPECT_EQ(back.Title().size(), 476u);
}

TEST(FLACfile, WithoutPaddingTheFileIsRebuiltWith4096BytesOfPadding) {
  test::TempDir dir;
  std::string id3 = test::id3v2Tag(3, test::id3v2Frame(3, "TIT2", std::string(1, '\0') + "id3"));
  writeAll(dir.file("a.flac"), id3 + flacFile(flacBlock(4, true, vorbisBlockBody({}))));
  TFLACfile f = readFlac(dir.file("a.flac"));
  ASSERT_TRUE(f.Valid());
  f.SetTag("ARTIST", "Someone");
  ASSERT_TRUE(f.Write(dir.file("a.flac")));
  std::string file = readAll(dir.file("a.flac"));
  // The ID3v2 tag in front stays ahead of the FLAC marker after the rebuild.
  EXPECT_EQ(file.substr(0, id3.size() + 4), id3 + "fLaC");
  EXPECT_EQ(file.substr(file.size() - kFrames.size()), kFrames);
  TFLACfile back = readFlac(dir.file("a.flac"));
  ASSERT_TRUE(back.Valid());
  EXPECT_EQ(back.Artist(), "Someone");
  EXPECT_EQ(back.ID3v2().Title(), "id3");
  EXPECT_EQ(back.AudioOffset(), static_cast<int64_t>(file.size() - kFrames.size()));
  const size_t paddingHeader = back.AudioOffset() - 4096 - 4;
  // The padding header is the last flag with type 1 and a length of 4096.
  EXPECT_EQ(file.substr(paddingHeader, 4), std::string("\x81\x00\x10\x00", 4));
}

TEST(FLACfile, AddingACommentBlockWhereThereWasNone) {
  test::TempDir dir;
  writeAll(dir.file("a.flac"), flacFile(flacBlock(1, true, std::string(300, '\0'))));
  TFLACfile f = readFlac(dir.file("a.flac"));
  f.SetTag("TITLE", "T");
  ASSERT_TRUE(f.Write(dir.file("a.flac")));
  std::string file = readAll(dir.file("a.flac"));
  // The new comment block is taken out of the 300-byte padding, so the file keeps its size.
  EXPECT_EQ(file.size(), flacFile(flacBlock(1, true, std::string(300, '\0'))).size());
  TFLACfile back = readFlac(dir.file("a.flac"));
  EXPECT_EQ(back.Title(), "T");
  // With no comment block to take a vendor from, the written block carries a fixed vendor string.
  EXPECT_EQ(back.Vendor(), "reference libFLAC 1.1.0 20030126");
}

TEST(FLACfile, ShortFormWritesOnlyTheFirstTwentyNames) {
  test::TempDir dir;
  writeAll(dir.file("a.flac"), flacFile(flacBlock(4, true, vorbisBlockBody({{"ISRC", "X"}, {"TEMPO", "fast"}, {"OWN", "o"}}))));
  TFLACfile f = readFlac(dir.file("a.flac"));
  // The short form (second argument false) keeps TEMPO, which is among the first twenty names, and
  // drops ISRC and every unnamed item.
  ASSERT_TRUE(f.Write(dir.file("a.flac"), false));
  TFLACfile back = readFlac(dir.file("a.flac"));
  EXPECT_EQ(back.GetTag("TEMPO"), "fast");
  EXPECT_EQ(back.GetTag("ISRC"), "");
  EXPECT_TRUE(back.Extras().empty());
}

// Builds a version 4 block: "wvpk", then a size counting the 24 header bytes after the first eight
// plus the sub-blocks. Next come version 0x410, two zero bytes, total samples, block index 0,
// block samples, flags and a zero checksum. The sub-blocks and 100 filler bytes follow.
std::string wavpack4(uint32_t flags, uint32_t samples, const std::string& subBlocks = "") {
  return "wvpk" + le32s(static_cast<uint32_t>(24 + subBlocks.size())) + le16s(0x410) + std::string(2, '\0') +
         le32s(samples) + le32s(0) + le32s(samples) + le32s(flags) + le32s(0) + subBlocks + std::string(100, 'w');
}

TEST(WAVPackfile, Version4Flags) {
  test::TempDir dir;
  struct Case {
    uint32_t flags;
    std::string subBlocks;
    int channels, bits, rate;
    std::string mode;
  } cases[] = {
      {2u | 4u | (9u << 23), "", 1, 24, 44100, "Mono"},
      {1u | (10u << 23), "", 2, 16, 48000, "Stereo"},
      {1u | (15u << 23), "", 2, 16, 44100, "Stereo"},
      {1u | (15u << 23), std::string("\x27\x02\x40\x93\x00\x00", 6), 2, 16, 37696, "Stereo"},
  };
  // In these cases low flag bits of 2 give 24 bits and 1 gives 16, and value 4 marks mono. The
  // rate index at bit 23 gives 44100 for 9 and 48000 for 10. Index 15 reads as 44100 unless a
  // sub-block supplies the rate, as the last case's does with 37696.
  for (const auto& c : cases) {
    writeAll(dir.file("a.wv"), wavpack4(c.flags, 44100, c.subBlocks));
    TWAVPackfile w;
    ASSERT_TRUE(w.Read(dir.file("a.wv")));
    EXPECT_TRUE(w.Valid());
    EXPECT_EQ(w.Channels(), c.channels);
    EXPECT_EQ(w.BitsPerSample(), c.bits);
    EXPECT_EQ(w.SampleRate(), c.rate);
    EXPECT_EQ(w.ChannelModeName(), c.mode);
  }
}

TEST(WAVPackfile, Version3RiffFile) {
  test::TempDir dir;
  std::string fmt = le16s(1) + le16s(1) + le32s(22050) + le32s(44100) + le16s(2) + le16s(16);
  std::string header3 = "wvpk" + le32s(28) + le16s(3) + le16s(16) + le16s(1) + le16s(0) + le32s(22050) + std::string(16, '\0');
  // A version 3 stream inside a RIFF wrapper whose fmt chunk declares 1 channel at 22050 Hz. A
  // duration of 1.0 s at 22050 Hz means 22050 samples.
  std::string file = "RIFF" + le32s(1000) + "WAVE" + "fmt " + le32s(16) + fmt + "data" + le32s(500) + header3 + std::string(100, 'd');
  writeAll(dir.file("a.wv"), file);
  TWAVPackfile w;
  ASSERT_TRUE(w.Read(dir.file("a.wv")));
  EXPECT_TRUE(w.Valid());
  EXPECT_EQ(w.Version(), 3);
  EXPECT_EQ(w.Channels(), 1);
  EXPECT_EQ(w.SampleRate(), 22050);
  EXPECT_DOUBLE_EQ(w.Duration(), 1.0);
}

// Builds an "OFR " header: a header size of 15, 88200 samples as a 32-bit low part and a 16-bit
// high part, then sample type, channel configuration, rate, a 16-bit field and compression. 200
// filler bytes follow.
std::string ofrHeader(uint8_t sampleType, uint8_t channelConfig, uint32_t rate, uint8_t compression) {
  return "OFR " + le32s(15) + le32s(88200) + le16s(0) + char(sampleType) + char(channelConfig) + le32s(rate) +
         le16s(4) + char(compression) + std::string(200, 'o');
}

TEST(OptimFrog, HeaderFieldsAndValidity) {
  test::TempDir dir;
  struct Case {
    uint8_t type, config;
    uint32_t rate;
    uint8_t compression;
    int bits;
    bool valid;
  } cases[] = {
      {2, 1, 44100, 0, 16, true},  {8, 1, 44100, 0, -32, true}, {4, 0, 48000, 79, 24, true},
      {11, 1, 44100, 0, 0, false}, {2, 2, 44100, 0, 16, false}, {2, 1, 0, 0, 16, false},
      {2, 1, 44100, 80, 16, false},
  };
  // Sample types 2, 8 and 4 give 16, -32 and 24 bits, and type 11 gives 0 and an invalid header.
  // Channel configuration 2, rate 0 or compression 80 also make the header invalid, while
  // compression 79 passes. Read itself succeeds for each one.
  for (const auto& c : cases) {
    writeAll(dir.file("a.ofr"), ofrHeader(c.type, c.config, c.rate, c.compression));
    TOptimFrog o;
    EXPECT_TRUE(o.Read(dir.file("a.ofr")));
    EXPECT_EQ(o.BitsPerSample(), c.bits);
    EXPECT_EQ(o.Valid(), c.valid);
    if (c.config == 1) {
      // With configuration 1, the 88200 in the header reads as 44100 samples.
      EXPECT_EQ(o.Samples(), 44100u);
    }
  }
  writeAll(dir.file("b.ofr"), "RIFF nothing");
  TOptimFrog o;
  // Without the "OFR " signature, Read fails.
  EXPECT_FALSE(o.Read(dir.file("b.ofr")));
}

TEST(Monkey, OldAndNewHeaders) {
  test::TempDir dir;
  // Version 3990: descriptor of 52 bytes, header of 24.
  std::string descriptor = "MAC " + le16s(3990) + le16s(0) + le32s(52) + le32s(24) + std::string(36, '\0');
  std::string header = le16s(2000) + le16s(0) + le32s(73728) + le32s(1000) + le32s(10) + le16s(16) + le16s(2) + le32s(44100);
  writeAll(dir.file("new.ape"), descriptor + header + std::string(500, 'm'));
  TMonkey m;
  ASSERT_TRUE(m.Read(dir.file("new.ape")));
  EXPECT_TRUE(m.Valid());
  // 10 frames of 73728 blocks with 1000 in the last: 9 × 73728 + 1000 = 664552 samples.
  EXPECT_EQ(m.Samples(), 9u * 73728 + 1000);
  EXPECT_EQ(m.Channels(), 2);

  // Version 3970 (before the descriptor): 8-bit flag, 294912 blocks a frame.
  std::string old = "MAC " + le16s(3970) + le16s(2000) + le16s(1) + le16s(1) + le32s(22050) + le32s(0) + le32s(0) +
                    le32s(2) + le32s(100) + le32s(0);
  writeAll(dir.file("old.ape"), old + std::string(500, 'm'));
  ASSERT_TRUE(m.Read(dir.file("old.ape")));
  EXPECT_EQ(m.BitsPerSample(), 8);
  // (2 - 1) frames of 294912 blocks plus 100 in the last frame.
  EXPECT_EQ(m.Samples(), 294912u + 100);
  EXPECT_EQ(m.Channels(), 1);
}

// Values no real file holds make a header invalid: they come from damaged or
// hostile files, and reporting them would pass nonsense on.
TEST(Monkey, ImpossibleValuesAreInvalid) {
  test::TempDir dir;
  const std::string descriptor = "MAC " + le16s(3990) + le16s(0) + le32s(52) + le32s(24) + std::string(36, '\0');
  struct Case {
    std::string name;
    uint16_t bits, channels;
    uint32_t rate;
    bool valid;
  } cases[] = {
      {"stereo 44100", 16, 2, 44100, true},        {"32 channels 768 kHz 32 bits", 32, 32, 768000, true},
      {"the fuzzed header", 16, 50688, 2147483647, false}, {"2147483647 Hz", 16, 2, 2147483647, false},
      {"33 channels", 16, 33, 44100, false},       {"12 bits", 12, 2, 44100, false},
  };
  for (const auto& c : cases) {
    const std::string header = le16s(2000) + le16s(0) + le32s(73728) + le32s(1000) + le32s(10) + le16s(c.bits) +
                               le16s(c.channels) + le32s(c.rate);
    writeAll(dir.file("a.ape"), descriptor + header + std::string(500, 'm'));
    TMonkey m;
    ASSERT_TRUE(m.Read(dir.file("a.ape")));
    // These cases accept up to 32 channels, 768000 Hz and 32 bits. They reject 33 channels, 12
    // bits and a rate of 2147483647.
    EXPECT_EQ(m.Valid(), c.valid) << c.name;
  }
}

TEST(TTA, HeaderAfterAnID3v2Tag) {
  test::TempDir dir;
  std::string id3 = test::id3v2Tag(3, "", 20);
  // The TTA header is found after the 30-byte ID3v2 tag (10 header bytes, 20 of padding). 88200
  // samples at 44100 Hz give 2.0 s.
  writeAll(dir.file("a.tta"), id3 + "TTA1" + le16s(1) + le16s(2) + le16s(16) + le32s(44100) + le32s(88200) + le32s(0) + std::string(100, 't'));
  TTTA t;
  ASSERT_TRUE(t.Read(dir.file("a.tta")));
  EXPECT_TRUE(t.Valid());
  EXPECT_DOUBLE_EQ(t.Duration(), 2.0);
}

TEST(Musepack, Stream7BitRateLeavesTheID3v1TagOut) {
  test::TempDir dir;
  // 100 frames at 44100 Hz, mid/side stereo.
  std::string header = "MP+" + std::string(1, '\x07') + le32s(100) + std::string(1, '\0') + std::string(1, '\0') +
                       std::string(1, '\0') + std::string(1, '\x40') + std::string(20, '\0');
  std::string body = header + std::string(10000 - header.size(), 'q');
  writeAll(dir.file("a.mpc"), body + test::id3v1Tag("t", "", "", "", "", 1));
  TMPEGplus m;
  ASSERT_TRUE(m.Read(dir.file("a.mpc")));
  ASSERT_TRUE(m.Valid());
  EXPECT_EQ(m.StreamVersion(), 7);
  EXPECT_EQ(m.ChannelModeName(), "Joint Stereo");
  // Only the 10000 bytes before the 128-byte ID3v1 tag count: 10000 × 8 × 44.1 / (100 frames ×
  // 1152) = 30.625, rounded to 31.
  const int expected = static_cast<int>(std::nearbyint(10000.0 * 8 * 44.1 / 100 / 1152));
  EXPECT_EQ(m.BitRate(), expected);
  // Asked a second time to show that the value does not change between calls.
  EXPECT_EQ(m.BitRate(), expected);
  EXPECT_EQ(m.ID3v1().Title(), "t");
}

// Stream versions 4 to 6 carry no signature and no rate: the version is
// bits 11 to 20 of the first word, the rate always 44100 Hz; version 4 counts
// its frames in 16 bits.
TEST(Musepack, OldStreamVersionsAre44100Hz) {
  test::TempDir dir;
  struct Case {
    uint32_t version, maxBand;
    uint32_t word1;
    uint32_t frames;
  } cases[] = {{4, 31, 100u << 16, 100}, {5, 31, 100, 100}, {6, 31, 100, 100}, {5, 0, 100, 100}, {4, 2, 7u << 16, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // The version goes into bit 11 upward and maxBand into bit 6 upward. A maxBand of 0 still
    // reads.
    const uint32_t word0 = 128u << 23 | c.version << 11 | c.maxBand << 6 | 16;
    // Version 4 takes its frame count from the upper 16 bits of word1, so 100u << 16 means 100
    // frames; versions 5 and 6 read word1 whole.
    writeAll(dir.file("a.mp+"), le32s(word0) + le32s(c.word1) + std::string(2000, '\x55'));
    TMPEGplus m;
    ASSERT_TRUE(m.Read(dir.file("a.mp+")));
    EXPECT_EQ(m.StreamVersion(), static_cast<int>(c.version));
    EXPECT_EQ(m.SampleRate(), 44100);
    // Duration is frames × 1152 / 44100; for example, 100 frames give about 2.612 s.
    EXPECT_DOUBLE_EQ(m.Duration(), c.frames * 1152 / 44100.0);
  }
}

}  // namespace
}  // namespace sondrel::formats
