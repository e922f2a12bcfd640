// A small music library converted as people convert theirs: two albums that
// share a track name, a disc image with its cue sheet, a file with its cover
// inside and one with only a folder.jpg beside it, all named by a pattern.
// Every output is checked by other programs than ours: TagLib reads the tags,
// FFmpeg the covers, the ReplayGain items and the audio, loudgain measures
// the loudness the gains must match.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cli_fixture.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPattern = "<albumartist>/<album>/<track> - <title>";

struct Expected {
  std::string path;  // relative to the output folder, without extension
  std::string title, artist, album;
  unsigned track;
  std::string album_id;  // which loudgain album it belongs to
  std::string cover;     // the cover file whose bytes it must carry; empty: none
};

void ffmpegOrFail(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// A tone of its own pitch and level, so that tracks differ in loudness.
void tone(const fs::path& to, int hertz, double volume, double seconds, const std::vector<std::string>& metadata) {
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "sine=frequency=" + std::to_string(hertz) + ":duration=" + std::to_string(seconds),
                                   "-af", "volume=" + std::to_string(volume), "-ac", "2", "-ar", "44100"};
  for (const auto& m : metadata) args.insert(args.end(), {"-metadata", m});
  args.push_back(to.string());
  ffmpegOrFail(args);
}

struct Library : Cli {
  fs::path root = home.path() / "Music";
  fs::path tracks = home.path() / "tracks";  // the image's tracks, for loudgain
  std::vector<Expected> expected;

  void SetUp() override {
    Cli::SetUp();
    fs::create_directories(root / "Nina Hagen" / "Unbehagen");
    fs::create_directories(root / "Nena" / "Feuer");
    fs::create_directories(root / "Live");
    fs::create_directories(tracks);
    // A cover inside the first track; the second has none.
    const fs::path png = home.path() / "front.png";
    ffmpegOrFail({"-f", "lavfi", "-i", "color=red:size=40x30", "-frames:v", "1", png.string()});
    const fs::path first = root / "Nina Hagen" / "Unbehagen" / "01.flac";
    tone(first, 440, 0.5, 2, {"title=Intro", "artist=Nina Hagen", "album=Unbehagen", "track=1"});
    const ProcessResult picture = run({"metaflac", "--import-picture-from=" + png.string(), first.string()});
    ASSERT_EQ(picture.exitCode, 0) << picture.err;
    tone(root / "Nina Hagen" / "Unbehagen" / "02.flac", 660, 0.05, 2,
         {"title=Song", "artist=Nina Hagen", "album=Unbehagen", "track=2"});
    // The other album's first track has the same name; its cover is beside it.
    tone(root / "Nena" / "Feuer" / "01.flac", 550, 0.3, 2, {"title=Intro", "artist=Nena", "album=Feuer", "track=1"});
    ffmpegOrFail({"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", (root / "Nena" / "Feuer" / "folder.jpg").string()});
    // A disc image of two tracks of 3 s, exactly on CD frames.
    tone(tracks / "a.flac", 330, 0.4, 3, {});
    tone(tracks / "b.flac", 880, 0.1, 3, {});
    ffmpegOrFail({"-i", (tracks / "a.flac").string(), "-i", (tracks / "b.flac").string(), "-filter_complex",
                  "concat=n=2:v=0:a=1", (root / "Live" / "concert.flac").string()});
    writeFile((root / "Live" / "concert.cue").string(),
              "PERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"concert.flac\" WAVE\n"
              "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    TITLE \"Closing\"\n    INDEX 01 00:03:00\n");
    expected = {
        {"Nina Hagen/Unbehagen/01 - Intro", "Intro", "Nina Hagen", "Unbehagen", 1, "Unbehagen", png.string()},
        {"Nina Hagen/Unbehagen/02 - Song", "Song", "Nina Hagen", "Unbehagen", 2, "Unbehagen", ""},
        {"Nena/Feuer/01 - Intro", "Intro", "Nena", "Feuer", 1, "Feuer", (root / "Nena" / "Feuer" / "folder.jpg").string()},
        {"Band/Live/01 - Opening", "Opening", "Band", "Live", 1, "Live", ""},
        {"Band/Live/02 - Closing", "Closing", "Band", "Live", 2, "Live", ""},
    };
  }

  ProcessResult convert(const std::string& format, const fs::path& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"convert", "--to",    format,     "--out",        out.string(), "--pattern",
                                     kPattern,  "--jobs",  "2",        "--set",        "cnorm=0"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(root.string());
    return cli(args);
  }

  // loudgain's gain for each file and each album, in dB to -18 LUFS.
  std::map<std::string, double> loudgainGains() {
    std::map<std::string, double> gains;
    const std::pair<const char*, std::vector<fs::path>> albums[] = {
        {"Unbehagen", {root / "Nina Hagen" / "Unbehagen" / "01.flac", root / "Nina Hagen" / "Unbehagen" / "02.flac"}},
        {"Feuer", {root / "Nena" / "Feuer" / "01.flac"}},
        {"Live", {tracks / "a.flac", tracks / "b.flac"}},
    };
    for (const auto& [album, files] : albums) {
      std::vector<std::string> argv = {"loudgain", "-a", "-q", "-O"};
      for (const auto& f : files) argv.push_back(f.string());
      const ProcessResult r = run(argv);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::istringstream lines(r.out);
      int track = 0;
      for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) columns.push_back(cell);
        if (columns.size() < 9 || columns[0] == "File") continue;
        const std::string key = columns[0] == "Album" ? std::string(album) : std::string(album) + "#" + std::to_string(++track);
        gains[key] = std::stod(columns[8]);
      }
    }
    return gains;
  }
};

// What FFmpeg reads as a file's tags (ReplayGain items included), by name in
// capitals.
std::map<std::string, std::string> ffmpegTags(const std::string& path) {
  const ProcessResult r = run({"ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                               "default=noprint_wrappers=1", path});
  std::map<std::string, std::string> tags;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TAG:", 0) != 0) continue;
    const size_t equals = line.find('=');
    std::string name = line.substr(4, equals - 4);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    tags.emplace(name, line.substr(equals + 1));
  }
  return tags;
}

// The attached picture's bytes as FFmpeg finds them; empty when none.
std::string ffmpegCover(const std::string& path) {
  const ProcessResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0?", "-c", "copy", "-f",
                               "image2pipe", "-"});
  return r.out;
}

std::string readBytes(const std::string& path) {
  const std::vector<uint8_t> bytes = readFile(path);
  return {bytes.begin(), bytes.end()};
}

struct FormatCase {
  const char* name;       // --to
  const char* extension;  // of the outputs
  std::vector<std::string> settings;
};

// Each output format: every output where the pattern puts it, no two on one
// path, the source's tags, the front cover (embedded or from folder.jpg)
// byte for byte, and ReplayGain within 0.1 dB of loudgain, the album gain the
// same across an album.
TEST_F(Library, EveryFormatPutsEachOutputWhereThePatternSaysWithItsTagsCoverAndGains) {
  const auto reference = loudgainGains();
  ASSERT_EQ(reference.size(), 8u);
  const FormatCase formats[] = {
      {"mp3", ".mp3", {}},         {"ogg", ".ogg", {}},     {"opus", ".opus", {}},
      {"flac", ".flac", {}},       {"ape", ".ape", {}},     {"wavpack", ".wv", {}},
      {"mpc", ".mpc", {}},         {"wma", ".wma", {}},     {"aac", ".m4a", {"--set", "aacformatcom=2"}},
      {"aac", ".aac", {"--set", "aacformatcom=0"}},
  };
  for (const FormatCase& f : formats) {
    SCOPED_TRACE(f.extension);
    const fs::path out = home.path() / (std::string("out") + f.extension);
    std::vector<std::string> extra = f.settings;
    extra.push_back("--replaygain");
    const ProcessResult r = convert(f.name, out, extra);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> printed;
    for (const auto& line : lines(r.out)) printed.insert(line);
    std::set<std::string> wanted;
    for (const Expected& e : expected) wanted.insert((out / (e.path + f.extension)).string());
    EXPECT_EQ(printed, wanted);

    std::map<std::string, std::set<std::string>> albumGains;
    std::map<std::string, int> trackOfAlbum;
    for (const Expected& e : expected) {
      const std::string path = (out / (e.path + f.extension)).string();
      SCOPED_TRACE(path);
      ASSERT_TRUE(fs::is_regular_file(path));
      const std::string want = e.cover.empty() ? std::string() : readBytes(e.cover);
      EXPECT_TRUE(ffmpegCover(path) == want) << "the cover is not the source's";
      const auto tags = ffmpegTags(path);
      const std::string key = e.album_id + "#" + std::to_string(++trackOfAlbum[e.album_id]);
      if (std::string(f.name) == "opus") {
        // Opus gains are Q7.8 numbers to -23 LUFS.
        ASSERT_TRUE(tags.count("R128_TRACK_GAIN")) << f.name;
        EXPECT_NEAR(std::stod(tags.at("R128_TRACK_GAIN")) / 256.0 + 5, reference.at(key), 0.1);
        albumGains[e.album_id].insert(tags.at("R128_ALBUM_GAIN"));
        EXPECT_NEAR(std::stod(tags.at("R128_ALBUM_GAIN")) / 256.0 + 5, reference.at(e.album_id), 0.1);
        // FFmpeg decodes what opusenc wrote, all of it.
        const double seconds = static_cast<double>(ffmpegDecode(path, "s16le").size()) / (48000.0 * 4);
        EXPECT_NEAR(seconds, e.album_id == "Live" ? 3.0 : 2.0, 0.03);
      } else {
        ASSERT_TRUE(tags.count("REPLAYGAIN_TRACK_GAIN"));
        EXPECT_NEAR(std::stod(tags.at("REPLAYGAIN_TRACK_GAIN")), reference.at(key), 0.1);
        EXPECT_NEAR(std::stod(tags.at("REPLAYGAIN_ALBUM_GAIN")), reference.at(e.album_id), 0.1);
        albumGains[e.album_id].insert(tags.at("REPLAYGAIN_ALBUM_GAIN"));
        const double peak = std::stod(tags.at("REPLAYGAIN_TRACK_PEAK"));
        EXPECT_GT(peak, 0.0);
        EXPECT_LE(peak, 1.0);
      }
      if (std::string(f.extension) == ".aac") continue;  // TagLib reads no ADTS file; FFmpeg read the tags above
      TagLib::FileRef file(path.c_str());
      ASSERT_FALSE(file.isNull());
      EXPECT_EQ(file.tag()->title().to8Bit(true), e.title);
      EXPECT_EQ(file.tag()->artist().to8Bit(true), e.artist);
      EXPECT_EQ(file.tag()->album().to8Bit(true), e.album);
      EXPECT_EQ(file.tag()->track(), e.track);
    }
    for (const auto& [album, gains] : albumGains) EXPECT_EQ(gains.size(), 1u) << album << " has differing album gains";
  }
}

// What info shows of the gains is what is in the file.
TEST_F(Library, InfoShowsTheGains) {
  const fs::path out = home.path() / "out";
  ASSERT_EQ(convert("mp3", out, {"--replaygain"}).exitCode, 0);
  const std::string path = (out / "Nena/Feuer/01 - Intro.mp3").string();
  const ProcessResult info = cli({"info", path});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const auto tags = ffmpegTags(path);
  EXPECT_NE(info.out.find("replaygain track gain: " + tags.at("REPLAYGAIN_TRACK_GAIN") + "\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("replaygain album gain: " + tags.at("REPLAYGAIN_ALBUM_GAIN") + "\n"), std::string::npos)
      << info.out;
}

std::map<std::string, fs::file_time_type> times(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> t;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) t[entry.path().string()] = entry.last_write_time();
  return t;
}

// As an editor saving the file would: newer than what was converted of it.
void touch(const fs::path& file) { fs::last_write_time(file, fs::file_time_type::clock::now()); }

// Running the same update twice converts nothing the second time; a source
// touched since is converted again into the same place (with ReplayGain, its
// whole album, whose gain it changes).
TEST_F(Library, UpdateConvertsOnlyWhatIsNewer) {
  const fs::path out = home.path() / "out";
  const ProcessResult first = convert("mp3", out, {"--update", "--replaygain"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(lines(first.out).size(), 5u);
  EXPECT_EQ(first.err, "5 converted, 0 up to date\n");
  const auto before = times(out);

  const ProcessResult again = convert("mp3", out, {"--update", "--replaygain"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "0 converted, 5 up to date\n");
  EXPECT_EQ(times(out), before);

  touch(root / "Nina Hagen" / "Unbehagen" / "02.flac");
  const ProcessResult album = convert("mp3", out, {"--update", "--replaygain"});
  EXPECT_EQ(album.exitCode, 0) << album.err;
  EXPECT_EQ(album.err, "2 converted, 3 up to date\n");
  EXPECT_EQ(lines(album.out), (std::vector<std::string>{(out / "Nina Hagen/Unbehagen/01 - Intro.mp3").string(),
                                                         (out / "Nina Hagen/Unbehagen/02 - Song.mp3").string()}));

  touch(root / "Live" / "concert.cue");
  const ProcessResult sheet = convert("mp3", out, {"--update"});
  EXPECT_EQ(sheet.err, "2 converted, 3 up to date\n");
  touch(root / "Nena" / "Feuer" / "01.flac");
  const ProcessResult one = convert("mp3", out, {"--update"});
  EXPECT_EQ(one.err, "1 converted, 4 up to date\n");
  EXPECT_EQ(lines(one.out), std::vector<std::string>{(out / "Nena/Feuer/01 - Intro.mp3").string()});
  // Nothing was ever written beside the five.
  EXPECT_EQ(times(out).size(), 5u);
}

// Outputs never share a path: two sources the pattern names alike get "_1".
// A sub-folder whose name a file has taken fails that output and leaves the
// file as it was; the others are written.
TEST_F(Library, NoTwoOutputsShareAPathAndAFileInTheWayOfAFolderStays) {
  const fs::path flat = home.path() / "flat";
  const ProcessResult r = cli({"convert", "--to", "wav", "--out", flat.string(), "--pattern", "<title>", "--jobs", "2",
                               (root / "Nina Hagen").string(), (root / "Nena").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{(flat / "Intro.wav").string(), (flat / "Song.wav").string(),
                                                     (flat / "Intro_1.wav").string()}));

  const fs::path out = home.path() / "out";
  fs::create_directories(out);
  writeFile((out / "Nena").string(), "not a folder");
  const ProcessResult blocked = convert("wav", out);
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_NE(blocked.err.find(out.string() + "/Nena: a file of that name is in the way"), std::string::npos)
      << blocked.err;
  EXPECT_EQ(readBytes((out / "Nena").string()), "not a folder");
  EXPECT_EQ(lines(blocked.out).size(), 4u) << blocked.out;
}

}  // namespace
}  // namespace sondrel::test
