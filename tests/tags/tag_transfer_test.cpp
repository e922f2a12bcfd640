// Tags that follow a conversion: the source's six fields and track number in
// every output format, read back by TagLib (FFmpeg where TagLib has no reader
// for the container), with the audio left exactly as the encoder wrote it.
#include <gtest/gtest.h>

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <filesystem>

#include "convert/converter.h"
#include "convert/progress_view.h"
#include "formats/file_info.h"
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

struct Values {
  std::string title, artist, album, year, genre, comment;
  unsigned track = 0;
};

const Values kSource{"Привет — 日本語のタイトル", "Zoë Ångström", "Альбом", "1999", "Rock", "Café comment", 5};

TagLib::String utf8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }
std::string text(const TagLib::String& s) { return s.to8Bit(true); }

// Tags a copy of a fixture with TagLib, so the source's tags come from
// another program than ours.
std::string taggedCopy(const std::string& fixtureName, const fs::path& to, const Values& v) {
  fs::create_directories(to.parent_path());
  fs::copy_file(fixture(fixtureName), to, fs::copy_options::overwrite_existing);
  TagLib::FileRef file(to.c_str());
  EXPECT_FALSE(file.isNull()) << to;
  TagLib::Tag* tag = file.tag();
  tag->setTitle(utf8(v.title));
  tag->setArtist(utf8(v.artist));
  tag->setAlbum(utf8(v.album));
  tag->setYear(static_cast<unsigned>(std::stoul(v.year)));
  tag->setGenre(utf8(v.genre));
  tag->setComment(utf8(v.comment));
  tag->setTrack(v.track);
  EXPECT_TRUE(file.save());
  return to.string();
}

Values readBack(const std::string& path) {
  Values v;
  TagLib::FileRef file(path.c_str());
  if (file.isNull() || !file.tag()) return v;
  const TagLib::Tag* tag = file.tag();
  v = {text(tag->title()),   text(tag->artist()),  text(tag->album()),
       tag->year() ? std::to_string(tag->year()) : std::string{},
       text(tag->genre()), text(tag->comment()), tag->track()};
  return v;
}

void expectValues(const Values& got, const Values& want, const std::string& where) {
  EXPECT_EQ(got.title, want.title) << where;
  EXPECT_EQ(got.artist, want.artist) << where;
  EXPECT_EQ(got.album, want.album) << where;
  EXPECT_EQ(got.year, want.year) << where;
  EXPECT_EQ(got.genre, want.genre) << where;
  EXPECT_EQ(got.comment, want.comment) << where;
  EXPECT_EQ(got.track, want.track) << where;
}

struct TagTransfer : ::testing::Test {
  TempDir dir;
  RecordingPort port;
  SilentProgress progress;
  session::Session session{{buildDir().string() + "/", dir.path().string() + "/qorv/", dir.path().string() + "/music/"}};

  TagTransfer() { session.attach(&port, &progress); }

  // Converts `source` alone into `folder`; the output path.
  std::string convert(const std::string& source, OutputFormat format, const fs::path& folder) {
    auto& list = session.fileList();
    list.clear();
    list.addFile(source);
    EXPECT_EQ(list.rowCount(), 1) << source;
    session.converter().setOutputFolder(folder.string() + "/");
    session.converter().ConvertChecked(format);
    EXPECT_TRUE(port.errors.empty()) << port.errors.front();
    return session.converter().outputs().empty() ? std::string{} : session.converter().outputs().front();
  }
};

struct FormatCase {
  OutputFormat format;
  int aacContainer;  // the AAC page's container, for the AAC cases
};

// Every output format with a tag system gets all seven values, in any script.
TEST_F(TagTransfer, EveryTaggedFormatCarriesTheSourcesValues) {
  const std::string source = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  for (const FormatCase c : {FormatCase{OutputFormat::Mp3, 0}, FormatCase{OutputFormat::Wma, 0},
                             FormatCase{OutputFormat::Ogg, 0}, FormatCase{OutputFormat::Ape, 0},
                             FormatCase{OutputFormat::Flac, 0}, FormatCase{OutputFormat::WavPack, 0},
                             FormatCase{OutputFormat::Mpc, 0}, FormatCase{OutputFormat::Aac, 2}}) {
    session.settings().setList("aacformatcom", c.aacContainer);
    const std::string where = "format " + std::to_string(convert::formatNumber(c.format));
    const std::string out = convert(source, c.format, dir.path() / ("out" + std::to_string(convert::formatNumber(c.format))));
    ASSERT_FALSE(out.empty()) << where;
    expectValues(readBack(out), kSource, where + " " + out);
  }
}

// An MP3 holds the short ID3v1 fields and, beside them, an ID3v2.3 tag with
// the whole text.
TEST_F(TagTransfer, Mp3GetsId3v1AndTheFullTextInId3v2) {
  const std::string source = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  const std::string out = convert(source, OutputFormat::Mp3, dir.path() / "mp3");
  TagLib::MPEG::File file(out.c_str());
  ASSERT_TRUE(file.hasID3v1Tag());
  ASSERT_TRUE(file.hasID3v2Tag());
  EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 3u);
  EXPECT_EQ(text(file.ID3v2Tag()->title()), kSource.title);
  // Latin-1 holds these letters, so ID3v1 keeps them too.
  EXPECT_EQ(text(file.ID3v1Tag()->artist()), kSource.artist);
  EXPECT_EQ(file.ID3v1Tag()->track(), kSource.track);
}

// ".aac" files take an APE tag at their end, which FFmpeg reads.
TEST_F(TagTransfer, AdtsOutputGetsAnApeTag) {
  const std::string source = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  session.settings().setList("aacformatcom", 0);
  const std::string out = convert(source, OutputFormat::Aac, dir.path() / "aac");
  ASSERT_EQ(fs::path(out).extension(), ".aac");
  const auto probe = run({"ffprobe", "-v", "error", "-show_entries", "format_tags=title,artist,album", "-of",
                          "default=noprint_wrappers=1", out});
  EXPECT_NE(probe.out.find("TAG:Title=" + kSource.title), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:Artist=" + kSource.artist), std::string::npos) << probe.out;
}

// Writing tags changes nothing in the audio: the tagged output decodes to
// exactly what an untagged conversion decodes to.
TEST_F(TagTransfer, TheAudioStaysAsTheEncoderWroteIt) {
  const std::string source = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  for (OutputFormat format : {OutputFormat::Mp3, OutputFormat::Ogg, OutputFormat::Ape, OutputFormat::Flac,
                              OutputFormat::WavPack, OutputFormat::Mpc, OutputFormat::Wma}) {
    const std::string n = std::to_string(convert::formatNumber(format));
    session.settings().setCheck("ctag", true);
    const std::string tagged = convert(source, format, dir.path() / ("tagged" + n));
    session.settings().setCheck("ctag", false);
    const std::string plain = convert(source, format, dir.path() / ("plain" + n));
    EXPECT_EQ(readBack(plain).title, "") << "ctag off writes nothing, format " << n;
    EXPECT_EQ(ffmpegDecode(tagged, "s16le"), ffmpegDecode(plain, "s16le")) << "format " << n;
  }
}

TEST_F(TagTransfer, SourcesWithoutWritableTagsAndWavOutputsGetNothing) {
  const std::string tagged = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  // WAV has no tag system.
  const std::string wav = convert(tagged, OutputFormat::Wav, dir.path() / "wav");
  EXPECT_EQ(readBack(wav).title, "");
  // AC3 sources have no tag the program reads.
  const std::string mp3 = convert(fixture("dolby.ac3"), OutputFormat::Mp3, dir.path() / "ac3");
  TagLib::MPEG::File file(mp3.c_str());
  EXPECT_FALSE(file.hasID3v1Tag());
  EXPECT_FALSE(file.hasID3v2Tag());
}

// A second conversion to the same format starts from a clean tag: nothing of
// the first file reaches it.
TEST_F(TagTransfer, NoValueOfAnEarlierFileReachesTheNext) {
  const std::string first = taggedCopy("lossless.flac", dir.path() / "src" / "first.flac", kSource);
  Values only{"Second", "", "", "2001", "", "", 0};
  const fs::path second = dir.path() / "src" / "second.flac";
  fs::copy_file(fixture("lossless.flac"), second);
  {
    TagLib::FileRef file(second.c_str());
    file.tag()->setTitle("Second");
    file.tag()->setYear(2001);
    ASSERT_TRUE(file.save());
  }
  for (OutputFormat format : {OutputFormat::Ape, OutputFormat::Ogg, OutputFormat::Flac, OutputFormat::Mp3}) {
    const std::string n = std::to_string(convert::formatNumber(format));
    convert(first, format, dir.path() / ("first" + n));
    expectValues(readBack(convert(second.string(), format, dir.path() / ("second" + n))), only, "format " + n);
  }
}

// A same-format conversion keeps the source's other items.
TEST_F(TagTransfer, SameFormatKeepsTheSourcesOtherItems) {
  const std::string source = taggedCopy("lossless.flac", dir.path() / "src" / "song.flac", kSource);
  {
    TagLib::FileRef file(source.c_str());
    auto properties = file.file()->properties();
    properties["COMPOSER"] = TagLib::StringList("Somebody");
    file.file()->setProperties(properties);
    ASSERT_TRUE(file.save());
  }
  const std::string out = convert(source, OutputFormat::Flac, dir.path() / "flac");
  TagLib::FileRef file(out.c_str());
  EXPECT_EQ(text(file.file()->properties()["COMPOSER"].toString()), "Somebody");
  EXPECT_EQ(text(file.tag()->title()), kSource.title);
}

// Files as real collections hold them (tests/fixtures/real_world_files.py):
// each converted into FLAC and MP3 carries every field as mutagen reads the
// source, so from its fullest tag: no ID3v1 title cut to 30 bytes, no text
// from behind a zero byte, no kind of file whose tags are left behind. The
// outputs are read back by TagLib; the year by mutagen, which shows none for
// a full date crammed into ID3v2.3's four-digit year frame.
TEST_F(TagTransfer, RealWorldFilesCarryTheirWholeTagsIntoFlacAndMp3) {
  for (const char* name : {"id3v1_junk.mp3", "v22_ids_in_v23.mp3", "unsynchronised.mp3", "both_tags.mp3",
                           "opus_tagged.opus", "ogg_flac.oga", "speex_tagged.spx", "short_vorbis.ogg",
                           "mp2_tagged.mp2", "wma320.wma", "full_date.flac"}) {
    auto source = mutagenTags(fixture(name));
    const std::string year = source["year"];
    const Values want{source["title"], source["artist"], source["album"], year.substr(0, 4), source["genre"],
                      source["comment"], source["track"].empty() ? 0u : static_cast<unsigned>(std::stoul(source["track"]))};
    for (OutputFormat format : {OutputFormat::Flac, OutputFormat::Mp3}) {
      const std::string where = std::string(name) + " to format " + std::to_string(convert::formatNumber(format));
      const std::string out = convert(fixture(name), format, dir.path() / test::testName(where));
      ASSERT_FALSE(out.empty()) << where;
      expectValues(readBack(out), want, where);
      EXPECT_EQ(mutagenTags(out)["year"], year) << where;
    }
  }
}

// A track of a cue sheet carries the sheet's values and its number.
TEST_F(TagTransfer, CueTrackCarriesTheSheetsValues) {
  const fs::path folder = dir.path() / "disc";
  fs::create_directories(folder);
  fs::copy_file(fixture("image612.flac"), folder / "image.flac");
  writeFile((folder / "disc.cue").string(),
            "PERFORMER \"Disc Band\"\nTITLE \"The Disc\"\nREM DATE 1987\nREM GENRE Jazz\n"
            "FILE \"image.flac\" WAVE\n"
            "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:05:00\n"
            "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:09:00\n");
  auto& list = session.fileList();
  list.addFile((folder / "disc.cue").string());
  ASSERT_EQ(list.rowCount(), 3);
  for (int i = 0; i < 3; ++i) list.setChecked(i, i == 1);
  session.converter().setOutputFolder((dir.path() / "tracks").string() + "/");
  session.converter().ConvertChecked(OutputFormat::Flac);
  ASSERT_EQ(session.converter().outputs().size(), 1u) << (port.errors.empty() ? "" : port.errors.front());
  expectValues(readBack(session.converter().outputs().front()), {"Two", "Guest", "The Disc", "1987", "Jazz", "", 2},
               "track 2");
}

}  // namespace
}  // namespace sondrel::test
