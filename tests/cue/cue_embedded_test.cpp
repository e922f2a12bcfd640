// Audio files that keep a cue sheet in the "Cuesheet" item of their APE tag.
// Tags are written by independent writers: TagLib, and the wavpack encoder.
#include <apetag.h>
#include <flacfile.h>
#include <xiphcomment.h>

#include <fstream>

#include "cue_fixture.h"
#include "shell/embedded_cue.h"

using namespace sondrel;
using namespace sondrel::shell;
using namespace sondrel::test;

namespace {

// Every row that a sheet in a tag or in a FLAC comment expands into is expected to carry this
// kind.
constexpr RowKind kTrack = RowKind::CueTrack;

// Uses CRLF line ends, and track 02 has a pregap: INDEX 00 at 04:10:00, then INDEX 01 at 04:12:40.
const char* const kSheetWithPregap =
    "PERFORMER \"Disc Artist\"\r\nTITLE \"Disc\"\r\nFILE \"whatever.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 04:10:00\r\n    INDEX 01 04:12:40\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 09:01:10\r\n";

// Appends an APE tag holding one item; `version` 1000 marks it as a 1.0 tag.
void appendApeTag(const std::string& path, const std::string& name, const std::string& value, int version = 2000) {
  // Renders the tag with TagLib, then patches its version field, so one writer can make both 2.0
  // and 1.0 tags.
  TagLib::APE::Tag tag;
  tag.addValue(name, TagLib::String(value, TagLib::String::UTF8));
  const TagLib::ByteVector rendered = tag.render();
  std::string bytes(rendered.data(), rendered.size());
  // The rendered tag holds "APETAGEX" once in its header and once in its footer, and both carry
  // the version in the two little-endian bytes after the preamble; the loop patches every
  // occurrence.
  for (size_t at = bytes.find("APETAGEX"); at != std::string::npos; at = bytes.find("APETAGEX", at + 8)) {
    bytes[at + 8] = static_cast<char>(version & 0xFF);
    bytes[at + 9] = static_cast<char>(version >> 8);
  }
  // Appends in binary mode, so the tag sits after the audio at the end of the file; a second call
  // stacks a second tag.
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct EmbeddedFixture : CueFixture {
  std::string taggedImage(const std::string& sheetText, const std::string& itemName = "Cuesheet") {
    const std::string path = image("image.flac");
    appendApeTag(path, itemName, sheetText);
    return path;
  }
};

TEST_F(EmbeddedFixture, SheetInTagGivesTrackRowsWithoutThePregaps) {
  const std::string img = taggedImage(kSheetWithPregap);
  list.addFile(img);
  // Track one ends where track two's INDEX 00 begins (04:10 = 250 s), not at its INDEX 01. Track
  // two starts at 04:12:40; the 40 frames drop, so it starts at 252 and runs to 09:01 (541 s),
  // giving 289. Track three runs to the end of the 612.5 s image, giving 71.
  EXPECT_EQ(rows(), (std::vector<TrackRow>{{"One", "00:04:10", 0, 250, kTrack},
                                           {"Two", "00:04:49", 252, 289, kTrack},
                                           {"Three", "00:01:11", 541, 71, kTrack}}));
  for (int i = 0; i < list.rowCount(); ++i) {
    EXPECT_EQ(list.row(i).item->fileName, img);
    // Slot 0 is the reader's first sheet; every track row points back to the same image path and
    // that slot.
    EXPECT_EQ(list.row(i).item->cueSheet, 0);
    EXPECT_EQ(list.row(i).typeText, "FLAC");
  }
  EXPECT_EQ(reader.slot(0)->discPerformer, "Disc Artist");
  EXPECT_TRUE(port.infos.empty());  // the FILE line of a sheet in a tag is not looked for
  // The second addition finds the path listed and adds nothing.
  list.addFile(img);
  EXPECT_EQ(list.rowCount(), 3);
  // No second slot was made: the last sheet index is still 0.
  EXPECT_EQ(reader.lastCueSheet(), 0);
}

TEST_F(EmbeddedFixture, WavPackFileTaggedByItsEncoder) {
  const std::string cue = sheet("for-tag.cue",
                                "FILE \"x.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"a\"\nINDEX 01 00:00:00\n"
                                "TRACK 02 AUDIO\nTITLE \"b\"\nINDEX 01 00:01:00\nTRACK 03 AUDIO\nTITLE \"c\"\nINDEX 01 00:02:00\n");
  const std::string wv = dir.file("tagged.wv");
  // The encoder's "-w Cuesheet=@file" stores the file's text as the tag item, so this tag comes
  // from a writer other than TagLib.
  const ProcessResult made =
      run({"wavpack", "-q", "-y", "-w", "Cuesheet=@" + cue, fixture("s16_44100_2.wav"), "-o", wv});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  list.addFile(wv);
  EXPECT_EQ(rows(), (std::vector<TrackRow>{{"a", "00:00:01", 0, 1, kTrack},
                                           {"b", "00:00:01", 1, 1, kTrack},
                                           {"c", "00:00:01", 2, 1, kTrack}}));
  EXPECT_EQ(list.row(0).typeText, "WV");
}

TEST_F(EmbeddedFixture, SheetLongerThanTagReadersShowIsReadWhole) {
  std::string text = "FILE \"x.wav\" WAVE\n";
  for (int t = 1; t <= 150; ++t) {
    // Each formatted track stays well under 160 bytes, so snprintf never truncates the sheet.
    char track[160];
    std::snprintf(track, sizeof track,
                  "  TRACK %02d AUDIO\n    TITLE \"Track number %d of a long sheet\"\n    PERFORMER \"Someone\"\n"
                  "    INDEX 01 %02d:%02d:00\n",
                  t, t, (t - 1) * 4 / 60, (t - 1) * 4 % 60);
    text += track;
  }
  // Makes the sheet larger than 8193 bytes. The test then checks that the sheet is read in full
  // and not cut at that size.
  ASSERT_GT(text.size(), 8193u);
  list.addFile(taggedImage(text, "cuesheet"));  // item names ignore letter case
  ASSERT_EQ(list.rowCount(), 150);
  // The last track starts at 149 × 4 = 596 s and runs to the 612.5 s end of the image, giving a
  // length of 16.
  EXPECT_EQ(rows()[149], (TrackRow{"Track number 150 of a long sheet", "00:00:16", 596, 16, kTrack}));
}

TEST_F(EmbeddedFixture, FilesWithoutAUsableSheetAreOrdinaryRows) {
  // These are the cases that must not expand: a tag patched to version 1.0, a sheet stored under
  // an item name other than the sheet's, and a sheet item holding only whitespace.
  for (const auto& [name, version, value] :
       std::vector<std::tuple<std::string, int, std::string>>{{"Cuesheet", 1000, kSheetWithPregap},
                                                              {"Comment", 2000, kSheetWithPregap},
                                                              {"CUESHEET", 2000, " \r\n\t"}}) {
    // A fresh folder and copy on each pass, so tags from earlier passes never stack on this file.
    TempDir d;
    const std::string path = d.file("image.flac");
    std::filesystem::copy_file(fixture("image612.flac"), path);
    appendApeTag(path, name, value, version);
    list.clear();
    list.addFile(path);
    ASSERT_EQ(list.rowCount(), 1) << name << " " << version;
    EXPECT_EQ(list.row(0).caption, "image.flac");
    EXPECT_EQ(list.row(0).item->rowKind, RowKind::File);
  }
  list.clear();
  list.addFile(fixture("lossless.flac"));  // no tag at all
  EXPECT_EQ(list.rowCount(), 1);
  EXPECT_EQ(reader.lastCueSheet(), -1);
}

TEST_F(EmbeddedFixture, SheetWithoutTracksLeavesTheFileOutAndSaysSo) {
  const std::string img = taggedImage("REM only a remark\r\nTITLE \"No tracks\"\r\n");
  list.addFile(img);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(port.errors.empty());
  // Unlike an unusable tag, a tag sheet without tracks drops the file from the list and reports it
  // once as info, not as an error.
  EXPECT_EQ(port.infos, (std::vector<std::string>{img + ": no tracks"}));
}

// Image FLACs made by rippers keep their sheet in a "CUESHEET" Vorbis comment;
// it gives the same rows as the sheet in an APE tag.
TEST_F(EmbeddedFixture, SheetInFlacCommentGivesTheSameRows) {
  const std::string img = image("image.flac");
  {
    TagLib::FLAC::File f(img.c_str());
    f.xiphComment(true)->addField("CUESHEET", TagLib::String(kSheetWithPregap, TagLib::String::UTF8));
    ASSERT_TRUE(f.save());
  }
  list.addFile(img);
  EXPECT_EQ(rows(), (std::vector<TrackRow>{{"One", "00:04:10", 0, 250, kTrack},
                                           {"Two", "00:04:49", 252, 289, kTrack},
                                           {"Three", "00:01:11", 541, 71, kTrack}}));
  EXPECT_TRUE(port.infos.empty());
}

// A folder read on every core gives the rows of adding its files one by one:
// sheets in files and in tags expand in place, a sheet's image met later is
// not added again, a file that cannot be read is refused in its turn.
TEST_F(EmbeddedFixture, AFolderGivesTheRowsOfAddingItsFilesOneByOne) {
  const std::string sheetText = sheetWithStarts({"00:00:00", "03:00:00", "07:30:00"});
  copy("cbr.mp3", "lib/a.mp3");
  const std::string commented = copy("image612.flac", "lib/b.flac");
  {
    TagLib::FLAC::File f(commented.c_str());
    f.xiphComment(true)->addField("CUESHEET", TagLib::String(kSheetWithPregap, TagLib::String::UTF8));
    ASSERT_TRUE(f.save());
  }
  sheet("lib/c.cue", sheetText);
  image("lib/image.flac");
  appendApeTag(copy("sweep20.wav", "lib/d.wav"), "Cuesheet", kSheetWithPregap);
  copy("vorbis.ogg", "lib/e.ogg");
  copy("random.mp3", "lib/f.mp3");
  copy("pack.wv", "lib/sub/g.wv");
  copy("s24_48000_2.wav", "lib/sub/h.wav");
  // The list is in sorted order with the sub-folder last. Because c.cue comes before image.flac,
  // the image is already listed by the time it is reached.
  const std::vector<std::string> oneByOne = {"a.mp3", "b.flac", "c.cue", "d.wav", "e.ogg", "f.mp3", "image.flac",
                                             "sub/g.wv", "sub/h.wav"};

  list.addFolderFiles(dir.file("lib"), true);
  // A second list, with its own port and reader, gets the same files one at a time, to serve as
  // the reference.
  RecordingPort otherPort;
  FileList other{engine, otherPort};
  CueSheetReader otherReader{engine, other, otherPort};
  other.setCueExpander(&otherReader);
  for (const auto& name : oneByOne) other.addFile(dir.file("lib/" + name));

  // Joins every visible column and the item's position fields into one string per row, so any
  // difference shows in the comparison.
  const auto describe = [](const FileList& l) {
    std::vector<std::string> rows;
    for (int i = 0; i < l.rowCount(); ++i) {
      const FileRow& r = l.row(i);
      rows.push_back(r.caption + "|" + r.lengthText + "|" + r.sizeText + "|" + r.typeText + "|" + r.infoText + "|" +
                     r.item->fileName + "|" + std::to_string(r.item->cueSheet) + "|" +
                     std::to_string(r.item->trackStart) + "|" + std::to_string(r.item->trackLength));
    }
    return rows;
  };
  EXPECT_EQ(describe(list), describe(other));
  // The counts are a.mp3 1, b.flac 3, c.cue 3, d.wav 3, e.ogg 1, and g.wv plus h.wav 2. image.flac
  // adds none, and f.mp3 is refused.
  EXPECT_EQ(list.rowCount(), 1 + 3 + 3 + 3 + 1 + 2);
  ASSERT_EQ(list.refusedFiles().size(), 1u);
  EXPECT_EQ(list.refusedFiles()[0].path, dir.file("lib/f.mp3"));
  // The folder path must report the same messages, in the same order, as adding the files one by
  // one.
  EXPECT_EQ(port.infos, otherPort.infos);
  EXPECT_EQ(port.errors, otherPort.errors);
}

}  // namespace
