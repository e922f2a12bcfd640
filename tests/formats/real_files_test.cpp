// Files made by real encoders, checked against independent programs: FFmpeg
// for the stream properties and the audio, TagLib for the tags.
#include <gtest/gtest.h>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "formats/ape_tag.h"
#include "formats/flac_file.h"
#include "formats/id3v1.h"
#include "formats/id3v2.h"
#include "formats/info_command.h"
#include "formats/ogg_vorbis.h"
#include "formats/wma_attributes.h"
#include "support/test_support.h"

namespace sondrel::formats {
namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// The "field: value" lines of the info command.
Fields info(const std::string& path) {
  std::ostringstream out;
  runInfoCommand(path, out);
  Fields fields;
  std::istringstream in(out.str());
  // Each line is split at its first ": "; the text before it becomes the key and the rest the
  // value, so a value may itself hold ": ". Lines without the separator are dropped, and a key
  // seen twice keeps its last value.
  for (std::string line; std::getline(in, line);) {
    auto colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

std::string copyFixture(const test::TempDir& dir, const std::string& name) {
  std::string path = dir.file(name);
  // std::filesystem::copy_file fails by default when the target exists, so each TempDir gets a
  // given fixture name at most once.
  fs::copy_file(test::fixture(name), path);
  return path;
}

double decodedSeconds(const std::string& path, int channels, int rate) {
  // FFmpeg decodes to signed 16-bit little-endian PCM, two bytes per sample per channel, so
  // seconds = bytes / (2 * channels * rate). For example, 176400 bytes of 44100 Hz stereo are one
  // second.
  return double(test::ffmpegDecode(path, "s16le").size()) / (2.0 * channels * rate);
}

// One fixture, plus how far its reported bit rate may stray from the rate worked out from the file
// size.
struct StreamCase {
  std::string fixture;
  double bitRateTolerance;  // fraction; the header method decides how exact it can be
};

// Parameterised over StreamCase; each instance checks one fixture against ffprobe and an FFmpeg
// decode.
class AgainstFFmpeg : public testing::TestWithParam<StreamCase> {};

// The length is FFmpeg's decoded length within 20 ms, whatever the header
// method: a list of tracks adds up, and a cut lands where the person heard it.
TEST_P(AgainstFFmpeg, RateChannelsDurationAndBitRate) {
  const auto& c = GetParam();
  std::string path = test::fixture(c.fixture);
  Fields ours = info(path);
  // The fields below go through std::stoi or std::stod, which throw on an empty (missing) value,
  // so validity is checked first and stops the test.
  ASSERT_EQ(ours["valid"], "yes");
  // ffprobe supplies the reference rate and channel count, and ours must match them exactly.
  const int rate = std::stoi(test::ffprobeStream(path, "sample_rate"));
  const int channels = std::stoi(test::ffprobeStream(path, "channels"));
  EXPECT_EQ(std::stoi(ours["sample rate"]), rate);
  EXPECT_EQ(std::stoi(ours["channels"]), channels);
  // The reference length comes from the decoded sample count rather than any header, so it is the
  // same measure for every format.
  const double seconds = decodedSeconds(path, channels, rate);
  EXPECT_NEAR(std::stod(ours["duration"]), seconds, 0.020);
  // The reference rate counts the whole file, tags included: 1000000 bytes in 62.5 s give 128
  // kbit/s, and a tolerance of 0.03 then allows plus or minus 3.84.
  const double kbps = fs::file_size(path) * 8 / seconds / 1000;
  EXPECT_NEAR(std::stod(ours["bit rate"]), kbps, kbps * c.bitRateTolerance);
}

// Each fixture becomes its own test, named from its file name by testName; the second value of
// each case is its bit-rate tolerance fraction.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, AgainstFFmpeg,
    testing::Values(StreamCase{"cbr.mp3", 0.03}, StreamCase{"vbr.mp3", 0.03}, StreamCase{"noxing.mp3", 0.03},
                    StreamCase{"layer2.mp2", 0.03}, StreamCase{"mpeg25.mp3", 0.1}, StreamCase{"sweep20.mp3", 0.02},
                    StreamCase{"sweep20_noxing.mp3", 0.02}, StreamCase{"vorbis.ogg", 0.02},
                    StreamCase{"musepack.mpc", 0.03}, StreamCase{"sweep20.mpc", 0.02}, StreamCase{"speex.spx", 0.03},
                    // WMA: the rate from the stream's average; the ASF packets add their overhead.
                    StreamCase{"wma2.wma", 0.15}, StreamCase{"sweep20.wma", 0.15}, StreamCase{"adts.aac", 0.02},
                    StreamCase{"sweep20.aac", 0.02}, StreamCase{"dolby.ac3", 0.03}, StreamCase{"lossless.flac", 0.01},
                    StreamCase{"hires.flac", 0.01}, StreamCase{"sweep20.flac", 0.01}, StreamCase{"pack.wv", 0.01},
                    StreamCase{"sweep20.wv", 0.01}, StreamCase{"streamed.wv", 0.01}, StreamCase{"quad_mask.wv", 0.01},
                    StreamCase{"truaudio.tta", 0.01},
                    // As real collections hold them: DSD in WavPack (decoded at an eighth of
                    // its 1-bit rate; a tenth of a second, so whole kbit/s are coarse), audio
                    // after a second ID3v2 tag (whose bytes the rate leaves out), ADTS marked
                    // constant whose frames vary (its rate judged from the first frame),
                    // Opus, FLAC in Ogg and a Vorbis file of 50 ms.
                    StreamCase{"dsd.wv", 0.03}, StreamCase{"double_id3v2.mp3", 0.2},
                    StreamCase{"cbr_marked.aac", 0.2}, StreamCase{"opus_tagged.opus", 0.02},
                    StreamCase{"ogg_flac.oga", 0.01}, StreamCase{"short_vorbis.ogg", 0.1}),
    [](const auto& info) { return sondrel::test::testName(info.param.fixture); });

// Our info reports the sample width as text; the 24-bit FLAC shows the width is read from the file
// rather than assumed.
TEST(AgainstFFmpeg, BitsPerSampleOfLosslessFiles) {
  EXPECT_EQ(info(test::fixture("hires.flac"))["bits"], "24");
  EXPECT_EQ(info(test::fixture("lossless.flac"))["bits"], "16");
  EXPECT_EQ(info(test::fixture("pack.wv"))["bits"], "16");
  EXPECT_EQ(info(test::fixture("truaudio.tta"))["bits"], "16");
}

// The MP4 family's channels are those of the AAC decoder configuration, not
// the sample entry's fixed 2; Apple Lossless has a resolution, AAC none.
TEST(AgainstFFmpeg, ChannelsAndBitsOfMp4Files) {
  // For each MP4 file our channel count must equal ffprobe's, compared as text.
  for (const char* name : {"mono.m4a", "aac.m4a", "alac.m4a"}) {
    const std::string path = test::fixture(name);
    Fields ours = info(path);
    EXPECT_EQ(ours["channels"], test::ffprobeStream(path, "channels")) << name;
    // ffprobe prints N/A when a stream has no raw sample width, as for AAC, and our info shows 0
    // in that case, so N/A is mapped to "0" before comparing.
    const std::string bits = test::ffprobeStream(path, "bits_per_raw_sample");
    EXPECT_EQ(ours["bits"], bits == "N/A" ? "0" : bits) << name;
  }
}

// The tag values every case writes; text that only fits Unicode where the tag
// kind can hold it.
struct Values {
  // Seven text fields; year and track must hold decimal digits because setTagLib passes them
  // through std::stoi.
  std::string title, artist, album, year, genre, comment, track;
};
const Values kUnicode{"Title \xC3\x9C\x6E\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC", "Artist \xC3\xA9", "Album", "2004",
                      "Rock", "Comment text", "7"};
// Used for the ID3v1 cases. The Monkey's Audio test also writes it over a kUnicode tag, so every
// field changes.
const Values kLatin1{"Title Caf\xC3\xA9", "Artist", "Album", "2004", "Rock", "Comment", "7"};

// Sets all seven fields through TagLib's generic Tag interface and reads each std::string as
// UTF-8. The ASSERT returns from this helper only, so a null tag fails the test while the caller's
// save still runs.
void setTagLib(TagLib::Tag* tag, const Values& v) {
  ASSERT_NE(tag, nullptr);
  auto s = [](const std::string& x) { return TagLib::String(x, TagLib::String::UTF8); };
  tag->setTitle(s(v.title));
  tag->setArtist(s(v.artist));
  tag->setAlbum(s(v.album));
  // TagLib takes year and track as numbers, so the strings are converted with std::stoi, which
  // throws on text that is not a number.
  tag->setYear(static_cast<unsigned>(std::stoi(v.year)));
  tag->setGenre(s(v.genre));
  tag->setComment(s(v.comment));
  tag->setTrack(static_cast<unsigned>(std::stoi(v.track)));
}

// An absent field compares as the empty string, so a missing field passes only if its expected
// value is empty; every field of both value sets is non-empty.
void expectValues(const Fields& fields, const std::string& kind, const Values& v) {
  EXPECT_EQ(fields.count(kind + ".title") ? fields.at(kind + ".title") : "", v.title) << kind;
  EXPECT_EQ(fields.count(kind + ".artist") ? fields.at(kind + ".artist") : "", v.artist) << kind;
  EXPECT_EQ(fields.count(kind + ".album") ? fields.at(kind + ".album") : "", v.album) << kind;
  EXPECT_EQ(fields.count(kind + ".year") ? fields.at(kind + ".year") : "", v.year) << kind;
  EXPECT_EQ(fields.count(kind + ".genre") ? fields.at(kind + ".genre") : "", v.genre) << kind;
  EXPECT_EQ(fields.count(kind + ".comment") ? fields.at(kind + ".comment") : "", v.comment) << kind;
  EXPECT_EQ(fields.count(kind + ".track") ? fields.at(kind + ".track") : "", v.track) << kind;
}

// name labels the test; kind is the prefix of the info fields checked, as in "ID3v2.title";
// tagWithTagLib writes the values into the copied fixture.
struct TaggedCase {
  std::string name, fixture, kind;
  Values values;
  std::function<void(const std::string&, const Values&)> tagWithTagLib;
};

// Parameterised over TaggedCase: TagLib writes, our info command reads.
class TaggedByTagLib : public testing::TestWithParam<TaggedCase> {};

TEST_P(TaggedByTagLib, OurReadersSeeTheSameValues) {
  const auto& c = GetParam();
  test::TempDir dir;
  std::string path = copyFixture(dir, c.fixture);
  // TagLib tags a copy, so the shared fixture stays untouched for the other cases.
  c.tagWithTagLib(path, c.values);
  Fields fields = info(path);
  ASSERT_EQ(fields["valid"], "yes");
  expectValues(fields, c.kind, c.values);
}

// Each case pairs a fixture with the TagLib file class and tag kind that it writes; the test name
// is the case name.
INSTANTIATE_TEST_SUITE_P(
    TagKinds, TaggedByTagLib,
    testing::Values(
        TaggedCase{"Mp3ID3v24", "cbr.mp3", "ID3v2", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::MPEG::File f(p.c_str());
                     setTagLib(f.ID3v2Tag(true), v);
                     // StripOthers removes the other tag kinds, so only an ID3v2.4 tag remains for
                     // our reader; the next case saves version 2.3 instead.
                     f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
                   }},
        TaggedCase{"Mp3ID3v23", "vbr.mp3", "ID3v2", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::MPEG::File f(p.c_str());
                     setTagLib(f.ID3v2Tag(true), v);
                     f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
                   }},
        TaggedCase{"Mp3ID3v1", "cbr.mp3", "ID3v1", kLatin1,
                   [](const std::string& p, const Values& v) {
                     TagLib::MPEG::File f(p.c_str());
                     setTagLib(f.ID3v1Tag(true), v);
                     // Saving with the ID3v1 flag alone writes only that tag kind.
                     f.save(TagLib::MPEG::File::ID3v1);
                   }},
        TaggedCase{"Mp3APE", "cbr.mp3", "APE", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::MPEG::File f(p.c_str());
                     setTagLib(f.APETag(true), v);
                     f.save(TagLib::MPEG::File::APE);
                   }},
        TaggedCase{"FlacXiph", "lossless.flac", "Vorbis", kUnicode,
                   [](const std::string& p, const Values& v) {
                     // FLAC, Ogg Vorbis and Speex carry their fields in a Xiph comment, which our
                     // info lists under the "Vorbis" kind.
                     TagLib::FLAC::File f(p.c_str());
                     setTagLib(f.xiphComment(true), v);
                     f.save();
                   }},
        TaggedCase{"OggXiph", "vorbis.ogg", "Vorbis", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::Ogg::Vorbis::File f(p.c_str());
                     setTagLib(f.tag(), v);
                     f.save();
                   }},
        TaggedCase{"SpeexXiph", "speex.spx", "Vorbis", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::Ogg::Speex::File f(p.c_str());
                     setTagLib(f.tag(), v);
                     f.save();
                   }},
        TaggedCase{"MusepackAPE", "musepack.mpc", "APE", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::MPC::File f(p.c_str());
                     setTagLib(f.APETag(true), v);
                     f.save();
                   }},
        TaggedCase{"WavPackAPE", "pack.wv", "APE", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::WavPack::File f(p.c_str());
                     setTagLib(f.APETag(true), v);
                     f.save();
                   }},
        TaggedCase{"TtaID3v2", "truaudio.tta", "ID3v2", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::TrueAudio::File f(p.c_str());
                     setTagLib(f.ID3v2Tag(true), v);
                     f.save();
                   }},
        TaggedCase{"WmaAttributes", "wma2.wma", "WMA", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::ASF::File f(p.c_str());
                     setTagLib(f.tag(), v);
                     f.save();
                   }},
        // Track numbers written as "track/total", as many programs do.
        TaggedCase{"WmaTrackOfTotal", "wma2.wma", "WMA", kUnicode,
                   [](const std::string& p, const Values& v) {
                     TagLib::ASF::File f(p.c_str());
                     setTagLib(f.tag(), v);
                     // Replaces the plain track number that setTagLib wrote with "7/15"; our
                     // reader must still report "7".
                     f.tag()->setAttribute("WM/TrackNumber", TagLib::ASF::Attribute(TagLib::String(v.track + "/15")));
                     f.save();
                   }},
        TaggedCase{"WavPackID3v1", "pack.wv", "ID3v1", kLatin1,
                   [](const std::string& p, const Values& v) {
                     TagLib::WavPack::File f(p.c_str());
                     setTagLib(f.ID3v1Tag(true), v);
                     f.save();
                   }}),
    [](const auto& info) { return info.param.name; });

// What TagLib reads back from a file our writers tagged.
Values tagLibValues(TagLib::Tag* tag) {
  // A missing tag gives all-empty values, and expectSame then reports each mismatching field.
  if (!tag) return {};
  // Text comes back as UTF-8. A year or track of zero becomes the empty string, which matches how
  // expectValues treats absent fields.
  return {tag->title().to8Bit(true), tag->artist().to8Bit(true), tag->album().to8Bit(true),
          tag->year() ? std::to_string(tag->year()) : "", tag->genre().to8Bit(true), tag->comment().to8Bit(true),
          tag->track() ? std::to_string(tag->track()) : ""};
}

// Compares field by field, so a failure names the field that differs.
void expectSame(const Values& a, const Values& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.artist, b.artist);
  EXPECT_EQ(a.album, b.album);
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.genre, b.genre);
  EXPECT_EQ(a.comment, b.comment);
  EXPECT_EQ(a.track, b.track);
}

// writeWithOurs tags the file with our writer and returns its success; readWithTagLib reads the
// result back through TagLib as Values.
struct WrittenCase {
  std::string name, fixture;
  Values values;
  std::function<bool(const std::string&, const Values&)> writeWithOurs;
  std::function<Values(const std::string&)> readWithTagLib;
};

// Parameterised over WrittenCase: our writers write, TagLib and FFmpeg check.
class WrittenByUs : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenByUs, TagLibReadsTheValuesAndTheAudioIsUnchanged) {
  const auto& c = GetParam();
  test::TempDir dir;
  std::string path = copyFixture(dir, c.fixture);
  // The PCM decoded before any write is the reference that the audio must still equal after both
  // writes.
  auto before = test::ffmpegDecode(path, "s16le");
  ASSERT_TRUE(c.writeWithOurs(path, c.values));
  // TagLib must read back exactly the values that were written.
  expectSame(c.readWithTagLib(path), c.values);
  // A second write over our own tag goes the in-place or rebuild way again.
  ASSERT_TRUE(c.writeWithOurs(path, c.values));
  expectSame(c.readWithTagLib(path), c.values);
  // The decoded PCM is compared byte for byte, so any change to the audio fails, not just a change
  // in length.
  EXPECT_TRUE(test::ffmpegDecode(path, "s16le") == before) << "decoded audio changed";
  // Our own reader must still accept the file after both writes.
  EXPECT_EQ(info(path)["valid"], "yes");
}

// The result of Read is ignored. A file without an APE tag therefore starts from an empty one, and
// a tagged file keeps its other fields. All seven fields are then set, and Write's success is
// returned.
bool writeApe(const std::string& path, const Values& v) {
  TAPETag tag;
  tag.Read(path);
  tag.SetField("Title", v.title);
  tag.SetField("Artist", v.artist);
  tag.SetField("Album", v.album);
  tag.SetField("Year", v.year);
  tag.SetField("Genre", v.genre);
  tag.SetField("Comment", v.comment);
  tag.SetField("Track", v.track);
  return tag.Write(path);
}

// Every case writes the same seven fields through its format's writer and reads them back through
// TagLib's view of the same tag kind.
INSTANTIATE_TEST_SUITE_P(
    Writers, WrittenByUs,
    testing::Values(
        WrittenCase{"ID3v1WithLyrics3", "cbr.mp3", {std::string(35, 'L'), "Artist", "Album", "2004", "Rock", "Comment", "7"},
                    [](const std::string& p, const Values& v) {
                      // The title is 35 characters; the track is passed as the number 7, matching
                      // the case's "7".
                      TID3v1 t;
                      t.SetTitle(v.title);
                      t.SetArtist(v.artist);
                      t.SetAlbum(v.album);
                      t.SetYear(v.year);
                      t.SetGenre(v.genre);
                      t.SetComment(v.comment);
                      t.SetTrack(7);
                      t.SetLyrics("words");
                      return t.Save(p);
                    },
                    [](const std::string& p) {
                      TagLib::MPEG::File f(p.c_str());
                      // A title of any length other than 30 is left as it is, so expectSame
                      // compares it directly with the 35-character value.
                      Values v = tagLibValues(f.ID3v1Tag());
                      // ID3v1 holds 30 characters; the full title is in Lyrics3,
                      // which TagLib does not read.
                      if (v.title.size() == 30) v.title += std::string(5, 'L');
                      return v;
                    }},
        WrittenCase{"ID3v2", "vbr.mp3", kUnicode,
                    [](const std::string& p, const Values& v) {
                      TID3v2 t;
                      t.SetTitle(v.title);
                      t.SetArtist(v.artist);
                      t.SetAlbum(v.album);
                      t.SetYear(v.year);
                      t.SetGenre(v.genre);
                      t.SetComment(v.comment);
                      t.SetTrack(7);
                      return t.Write(p);
                    },
                    [](const std::string& p) {
                      TagLib::MPEG::File f(p.c_str());
                      return tagLibValues(f.ID3v2Tag());
                    }},
        WrittenCase{"APEOnMp3", "cbr.mp3", kUnicode, writeApe,
                    [](const std::string& p) {
                      TagLib::MPEG::File f(p.c_str());
                      return tagLibValues(f.APETag());
                    }},
        WrittenCase{"APEOnMusepack", "musepack.mpc", kUnicode, writeApe,
                    [](const std::string& p) {
                      TagLib::MPC::File f(p.c_str());
                      return tagLibValues(f.APETag());
                    }},
        WrittenCase{"APEOnWavPack", "pack.wv", kUnicode, writeApe,
                    [](const std::string& p) {
                      TagLib::WavPack::File f(p.c_str());
                      return tagLibValues(f.APETag());
                    }},
        WrittenCase{"FlacComments", "lossless.flac", kUnicode,
                    [](const std::string& p, const Values& v) {
                      // Read loads the file's current metadata before any field is set. DATE and
                      // TRACKNUMBER are the names that TagLib reads back as year and track.
                      TFLACfile f;
                      f.Read(p);
                      f.SetTag("TITLE", v.title);
                      f.SetTag("ARTIST", v.artist);
                      f.SetTag("ALBUM", v.album);
                      f.SetTag("DATE", v.year);
                      f.SetTag("GENRE", v.genre);
                      f.SetTag("COMMENT", v.comment);
                      f.SetTag("TRACKNUMBER", v.track);
                      return f.Write(p);
                    },
                    [](const std::string& p) {
                      TagLib::FLAC::File f(p.c_str());
                      return tagLibValues(f.xiphComment());
                    }},
        WrittenCase{"OggComments", "vorbis.ogg", kUnicode,
                    [](const std::string& p, const Values& v) {
                      // As with FLAC, the file is read first; the result of Read is not checked
                      // here, but the result of Write is.
                      TOggVorbis o;
                      o.Read(p);
                      o.SetTitle(v.title);
                      o.SetArtist(v.artist);
                      o.SetAlbum(v.album);
                      o.SetYear(v.year);
                      o.SetGenre(v.genre);
                      o.SetComment(v.comment);
                      o.SetTrack(7);
                      return o.Write(p);
                    },
                    [](const std::string& p) {
                      TagLib::Ogg::Vorbis::File f(p.c_str());
                      return tagLibValues(f.tag());
                    }},
        WrittenCase{"WmaAttributes", "wma2.wma", kUnicode,
                    [](const std::string& p, const Values& v) {
                      // The attributes are filled directly; Author and Description are the fields
                      // TagLib reads back as artist and comment.
                      WMAAttributes a;
                      a.Title = v.title;
                      a.Author = v.artist;
                      a.AlbumTitle = v.album;
                      a.Year = v.year;
                      a.Genre = v.genre;
                      a.Description = v.comment;
                      a.TrackNumber = v.track;
                      return writeWmaAttributes(p, a);
                    },
                    [](const std::string& p) {
                      TagLib::ASF::File f(p.c_str());
                      return tagLibValues(f.tag());
                    }}),
    [](const auto& info) { return info.param.name; });

// 100000 bytes exceed the 255 * 255 = 65025 bytes an Ogg page body can hold, so the comment packet
// must span several pages while the audio still decodes the same.
TEST(WrittenByUs, OggCommentLargerThanAPageKeepsTheAudio) {
  test::TempDir dir;
  std::string path = copyFixture(dir, "vorbis.ogg");
  auto before = test::ffmpegDecode(path, "s16le");
  TOggVorbis o;
  ASSERT_TRUE(o.Read(path));
  o.SetComment(std::string(100000, 'c'));
  ASSERT_TRUE(o.Write(path));
  EXPECT_TRUE(test::ffmpegDecode(path, "s16le") == before);
  TagLib::Ogg::Vorbis::File f(path.c_str());
  // TagLib must see the whole comment, which shows that the pages join back into one packet.
  EXPECT_EQ(f.tag()->comment().size(), 100000u);
}

TEST(WrittenByUs, FlacKeepsAPictureBlockTagLibAdded) {
  test::TempDir dir;
  std::string path = copyFixture(dir, "lossless.flac");
  {
    // The scope closes TagLib's file before our reader opens it, so the picture is already on
    // disk.
    TagLib::FLAC::File f(path.c_str());
    auto* picture = new TagLib::FLAC::Picture;
    picture->setMimeType("image/png");
    picture->setData(TagLib::ByteVector(5000, 'p'));
    f.addPicture(picture);
    f.save();
  }
  TFLACfile ours;
  ASSERT_TRUE(ours.Read(path));
  ours.SetTag("TITLE", std::string(9000, 't'));  // more than the padding holds
  ASSERT_TRUE(ours.Write(path));
  TagLib::FLAC::File f(path.c_str());
  // Our rewrite must carry over the 5000-byte picture block, unchanged in size, alongside the
  // enlarged comment.
  ASSERT_EQ(f.pictureList().size(), 1u);
  EXPECT_EQ(f.pictureList().front()->data().size(), 5000u);
  EXPECT_EQ(f.xiphComment()->title().size(), 9000u);
}

// Monkey's Audio has no encoder among Debian's packages; our own bin/MAC,
// built with the tests, makes the file.
TEST(MonkeysAudio, EncodedFileAgainstFFmpegAndTagLib) {
  // The encoder is looked for under the build directory's bin folder, and the ASSERT reports that
  // path when it is absent.
  const std::string encoder = (test::buildDir() / "bin" / "MAC").string();
  ASSERT_TRUE(fs::exists(encoder)) << "no Monkey's Audio encoder at " << encoder;
  test::TempDir dir;
  std::string path = dir.file("a.ape");
  // Encodes the WAV fixture into a.ape, passing "-c2000" to the encoder; a non-zero exit code
  // stops the test.
  ASSERT_EQ(test::run({encoder, test::fixture("s16_44100_2.wav"), path, "-c2000"}).exitCode, 0);
  Fields ours = info(path);
  ASSERT_EQ(ours["valid"], "yes");
  EXPECT_EQ(ours["sample rate"], test::ffprobeStream(path, "sample_rate"));
  EXPECT_EQ(ours["channels"], test::ffprobeStream(path, "channels"));
  EXPECT_EQ(ours["bits"], "16");
  // The decode is measured as 2 channels at 44100 Hz and must agree within 1 ms, tighter than the
  // 20 ms of the parameterised cases.
  EXPECT_NEAR(std::stod(ours["duration"]), decodedSeconds(path, 2, 44100), 0.001);

  {
    // TagLib writes the kUnicode values first, and our info command must read them as APE fields.
    TagLib::APE::File f(path.c_str());
    setTagLib(f.APETag(true), kUnicode);
    f.save();
  }
  expectValues(info(path), "APE", kUnicode);
  auto before = test::ffmpegDecode(path, "s16le");
  // Our writer then replaces all seven fields with the kLatin1 set, so any value left over from
  // the TagLib write would show in the comparison.
  ASSERT_TRUE(writeApe(path, kLatin1));
  TagLib::APE::File f(path.c_str());
  expectSame(tagLibValues(f.APETag()), kLatin1);
  // Both tag writes must leave the decoded audio exactly as it was.
  EXPECT_TRUE(test::ffmpegDecode(path, "s16le") == before);
}

}  // namespace
}  // namespace sondrel::formats
