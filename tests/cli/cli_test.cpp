// sondrel-cli driven end to end, as a script would: what it prints, the files
// it writes and its exit codes. Each test gives the program a home folder of
// its own, so the user's settings and music folder are never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli_fixture.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

TEST_F(Cli, ListPrintsOneLinePerRowOfAFolderAndSkipsWhatIsNotAudio) {
  const fs::path folder = home.path() / "album";
  copy("lossless.flac", folder);
  copy("cbr.mp3", folder / "sub");
  writeFile((folder / "notes.txt").string(), "not audio");
  const ProcessResult r = cli({"list", folder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  for (const auto& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 4) << row;
  EXPECT_EQ(rows[0].substr(0, rows[0].find('\t')), "lossless.flac");
  EXPECT_NE(rows[0].find("\t00:00:03\t"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1].substr(0, rows[1].find('\t')), "cbr.mp3");
}

TEST_F(Cli, InfoReadsTheHeaderAndFailsOnWhatItCannotRead) {
  const ProcessResult good = cli({"info", fixture("lossless.flac")});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_NE(good.out.find("valid: yes\nsample rate: 44100\nchannels: 2\n"), std::string::npos) << good.out;
  const ProcessResult missing = cli({"info", (home.path() / "nothing.flac").string()});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.out.find("valid: no"), std::string::npos);
}

TEST_F(Cli, ConvertWritesEachOutputAndPrintsItsPath) {
  const fs::path out = home.path() / "converted";
  const ProcessResult r = cli({"convert", "--to", "flac", "--out", out.string(), fixture("lossless.flac"),
                               fixture("cbr.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto paths = lines(r.out);
  ASSERT_EQ(paths.size(), 2u) << r.out;
  EXPECT_EQ(paths[0], (out / "lossless.flac").string());
  EXPECT_EQ(paths[1], (out / "cbr.flac").string());
  for (const auto& path : paths) EXPECT_EQ(ffprobeStream(path, "codec_name"), "flac") << path;
  // stderr is a pipe here, not a terminal: no caption, no progress bar.
  EXPECT_TRUE(r.err.empty()) << r.err;
}

// Without --out the outputs go where the settings say: on a first run, the
// music folder of the user's home.
TEST_F(Cli, ConvertFollowsTheSettingsFile) {
  const ProcessResult first = cli({"convert", "--to", "wav", fixture("cbr.mp3")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(lines(first.out), std::vector<std::string>{(home.path() / "Music" / "cbr.wav").string()});

  // 8-bit mono WAV at 22050 Hz, chosen in the settings file.
  fs::create_directories(home.path() / "Documents" / "qorv");
  writeFile((home.path() / "Documents" / "qorv" / "qorv.ini").string(),
            "[wave]\nsample=3\nbit=0\nchannel=0\n");
  const fs::path out = home.path() / "small";
  const ProcessResult second = cli({"convert", "--to", "wav", "--out", out.string(), fixture("cbr.mp3")});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::string wav = (out / "cbr.wav").string();
  EXPECT_EQ(ffprobeStream(wav, "codec_name"), "pcm_u8");
  EXPECT_EQ(ffprobeStream(wav, "sample_rate"), "22050");
  EXPECT_EQ(ffprobeStream(wav, "channels"), "1");
}

TEST_F(Cli, ConvertFailsWhenNothingCanBeConverted) {
  const ProcessResult nothing = cli({"convert", "--to", "mp3", (home.path() / "nothing.wav").string()});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_TRUE(nothing.out.empty()) << nothing.out;
  EXPECT_NE(nothing.err.find("Please add audio file to list!"), std::string::npos) << nothing.err;
}

// Files that exist but cannot be decoded are named with the reason, the
// others still done, and the run fails; with nothing usable at all the
// names come before the list's own complaint.
TEST_F(Cli, ABatchNamesEveryFileItCannotRead) {
  const std::vector<std::pair<std::string, std::string>> unreadable = {
      {"dsd.dsf", "not an audio file Sondrel can read"},
      {"empty.mp3", "not an audio file Sondrel can read"},
      {"mp3_in.wma", "its audio is MP3 (MPEG audio layer 3), which Sondrel does not read from a file of this type"},
      {"s32.flac", "32-bit FLAC is not supported by the decoder"}};
  std::vector<std::string> paths;
  for (const auto& [name, reason] : unreadable) paths.push_back(fixture(name));
  paths.push_back(fixture("cbr.mp3"));
  const fs::path out = home.path() / "out";

  std::vector<std::string> convert = {"convert", "--to", "flac", "--out", out.string()};
  convert.insert(convert.end(), paths.begin(), paths.end());
  std::vector<std::string> list = {"list"};
  list.insert(list.end(), paths.begin(), paths.end());
  for (const auto& args : {convert, list}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    ASSERT_EQ(lines(r.out).size(), 1u) << args[0] << ": " << r.out;
    for (const auto& [name, reason] : unreadable)
      EXPECT_NE(r.err.find(fixture(name) + ": " + reason + "\n"), std::string::npos) << args[0] << ": " << r.err;
  }
  EXPECT_TRUE(fs::exists(out / "cbr.flac"));

  const ProcessResult nothing = cli({"convert", "--to", "mp3", "--out", out.string(), fixture("dsd.dsf")});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(lines(nothing.err),
            (std::vector<std::string>{fixture("dsd.dsf") + ": not an audio file Sondrel can read",
                                      "Please add audio file to list!"}));
}

// A name holding a tab or a line break stays on its row's one line.
TEST_F(Cli, ListEscapesWhatWouldBreakItsLines) {
  const fs::path folder = home.path() / "odd";
  fs::create_directories(folder);
  fs::copy_file(fixture("cbr.mp3"), folder / "tab\there\nnew line\\.mp3");
  const ProcessResult r = cli({"list", folder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0].substr(0, rows[0].find('\t')), "tab\\there\\nnew line\\\\.mp3");
  EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), '\t'), 4) << rows[0];
}

// Tracks of a sheet made for a longer file end with this one; a track that
// starts after its end is named.
TEST_F(Cli, CueTracksPastTheEndOfTheirFileAreClampedAndNamed) {
  const fs::path folder = home.path() / "disc";
  copy("s16_44100_2.wav", folder);
  writeFile((folder / "disc.cue").string(),
            "FILE \"s16_44100_2.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
            "INDEX 01 00:02:00\nTRACK 03 AUDIO\nINDEX 01 95:49:00\n");
  const ProcessResult r = cli({"list", (folder / "disc.cue").string()});
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  EXPECT_NE(rows[1].find("\t00:00:01\t"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("\t00:00:00\t"), std::string::npos) << rows[2];
  EXPECT_EQ(r.err, "Track 03 starts after the end of s16_44100_2.wav (00:00:03 long)\n");
}

// Encoder programs are found beside the program, wherever it was started from.
TEST_F(Cli, ConvertReportsAMissingEncoderAsAFailure) {
  // A program folder without bin/: copy the program alone.
  const fs::path lonely = home.path() / "lonely";
  fs::create_directories(lonely);
  fs::copy_file(buildDir() / "sondrel-cli", lonely / "sondrel-cli");
  const ProcessResult r = run({(lonely / "sondrel-cli").string(), "convert", "--to", "mp3", "--out",
                               (home.path() / "out").string(), fixture("lossless.flac")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Couldn't useMP3 Encoder"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

// tag changes only the fields it is given; info shows them, the information
// text and where they were written.
TEST_F(Cli, TagWritesTheGivenFieldsAndInfoShowsThem) {
  const std::string path = copy("lossless.flac", home.path() / "music");
  ProcessResult r = cli({"tag", path, "--title", "Первая", "--artist", "Band", "--track", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = cli({"tag", path, "--album", "Disc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult info = cli({"info", path});
  EXPECT_NE(info.out.find("Vorbis.title: Первая\nVorbis.artist: Band\nVorbis.album: Disc\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Vorbis.track: 3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("info: Sample:44100 Hz 16 Bit Stereo Ratio:"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("target: 6\n"), std::string::npos) << info.out;
  EXPECT_EQ(ffprobeStream(path, "codec_name"), "flac");

  // Files whose tags cannot be written, and bad numbers.
  EXPECT_EQ(cli({"tag", fixture("dolby.ac3"), "--title", "x"}).exitCode, 1);
  EXPECT_EQ(cli({"tag", path, "--track", "three"}).exitCode, 2);
  EXPECT_EQ(cli({"tag", path, "--bogus", "x"}).exitCode, 2);
}

// Files of the MP4 family are read through their tags library.
TEST_F(Cli, InfoReadsMp4Files) {
  const ProcessResult r = cli({"info", fixture("aac.m4a")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("valid: yes\nsample rate: 44100\nchannels: 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("target: 24\n"), std::string::npos) << r.out;
}

// --- play: heard through SDL's disk driver, which writes what would be heard
// to a file at real-time pace ---------------------------------------------------

struct CliPlay : Cli {
  std::string heardFile;
  void SetUp() override {
    Cli::SetUp();
    heardFile = (home.path() / "heard.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", heardFile.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    Cli::TearDown();
  }
  void settings(const std::string& ini) {
    fs::create_directories(home.path() / "Documents" / "qorv");
    writeFile((home.path() / "Documents" / "qorv" / "qorv.ini").string(), ini);
  }
  // What the device was given once it started playing. SDL's audio thread
  // hands the device silence, a block at a time, from its opening until the
  // player starts it; on a busy machine a block may slip in there. The files
  // played here are mono, so a block is 1024 samples.
  std::vector<int16_t> heard() const {
    std::ifstream in(heardFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    constexpr size_t kBlock = 1024;
    size_t start = 0;
    while (start + kBlock <= samples.size() &&
           std::all_of(samples.begin() + static_cast<long>(start), samples.begin() + static_cast<long>(start + kBlock),
                       [](int16_t v) { return v == 0; }))
      start += kBlock;
    samples.erase(samples.begin(), samples.begin() + static_cast<long>(start));
    return samples;
  }
  static std::vector<int16_t> decoded(const std::string& path) {
    const auto bytes = ffmpegDecode(path, "s16le");
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
};

// Effects off: the device hears the decoded file, then only silence.
TEST_F(CliPlay, TheDeviceHearsTheDecodedFile) {
  settings("[dsp]\nnormalize=0\n");
  const ProcessResult r = cli({"play", fixture("u8_8000_1.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out), std::vector<std::string>{"u8_8000_1.wav"});
  const auto reference = decoded(fixture("u8_8000_1.wav"));
  const auto samples = heard();
  ASSERT_GE(samples.size(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), samples.begin()));
  EXPECT_TRUE(std::all_of(samples.begin() + static_cast<long>(reference.size()), samples.end(),
                          [](int16_t v) { return v == 0; }));
}

// The settings' effects are heard: the equalizer on with the gain at -6
// doubles the level.
TEST_F(CliPlay, RowsPlayOneAfterAnotherWithTheSettingsEffects) {
  settings("[dsp]\nnormalize=0\n[equ]\nenbale=1\ngain=-6\n");
  const ProcessResult r = cli({"play", fixture("u8_8000_1.wav"), fixture("s16_22050_1.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{"u8_8000_1.wav", "s16_22050_1.wav"}));
  // Each row opens the device afresh: the file holds the last row.
  const auto reference = decoded(fixture("s16_22050_1.wav"));
  const auto samples = heard();
  ASSERT_GE(samples.size(), reference.size());
  double ratio = 0;
  int counted = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (std::abs(reference[i]) < 1000) continue;
    ratio += static_cast<double>(samples[i]) / reference[i];
    ++counted;
  }
  ASSERT_GT(counted, 0);
  EXPECT_NEAR(ratio / counted, 2.0, 0.05);
}

// Ctrl-C stops a 20-second row where it is and says so in the exit code.
TEST_F(CliPlay, CtrlCStops) {
  const ProcessResult r = run({"timeout", "--preserve-status", "-s", "INT", "1",
                               (buildDir() / "sondrel-cli").string(), "play", fixture("sweep20.flac")});
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_LT(heard().size(), 10u * 44100 * 2);  // not even half of it was heard
}

TEST_F(CliPlay, FailsWhenARowCannotPlay) {
  const ProcessResult r = cli({"play", (home.path() / "nothing.wav").string()});
  EXPECT_EQ(r.exitCode, 1);
}

// --to cue makes the disc image and its sheet as the CUE page says.
TEST_F(Cli, ConvertToCueMakesTheImageAndItsSheet) {
  const fs::path out = home.path() / "image";
  fs::create_directories(home.path() / "Documents" / "qorv");
  writeFile((home.path() / "Documents" / "qorv" / "qorv.ini").string(), "[cue]\nformat=5\ncuename=Disc.flac\n");
  const ProcessResult r = cli({"convert", "--to", "cue", "--out", out.string(), fixture("lossless.flac"),
                               fixture("cbr.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{(out / "Disc.flac").string(), (out / "Disc.cue").string()}));
  EXPECT_EQ(ffprobeStream((out / "Disc.flac").string(), "codec_name"), "flac");
  const ProcessResult points = run({"cuebreakpoints", (out / "Disc.cue").string()});
  EXPECT_EQ(points.out, "0:05.00\n") << "3 s, then the 2-second gap";
}

// Cuts are judged sample by sample, so the first-run normalizer is off.
struct CliCut : Cli {
  void SetUp() override {
    Cli::SetUp();
    fs::create_directories(home.path() / "Documents" / "qorv");
    writeFile((home.path() / "Documents" / "qorv" / "qorv.ini").string(), "[dsp]\nnormalize=0\n");
  }
  using Bytes = std::vector<uint8_t>;
  static Bytes slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<long>(std::min(from, b.size())),
                 b.begin() + static_cast<long>(std::min(to, b.size())));
  }
};

constexpr size_t kFrame = 4;  // 16-bit stereo
constexpr size_t kRate = 44100;

TEST_F(CliCut, SelectKeepsExactlyTheStretchAndExceptTheRestJoinedAtTheSample) {
  const std::string source = writeSweepFlac((home.path() / "song.flac").string(), 30);
  const Bytes whole = ffmpegDecode(source, "s16le");
  const size_t from = 21 * kRate / 2 * kFrame, to = 20 * kRate * kFrame;

  const ProcessResult kept =
      cli({"convert", "--to", "wav", "--out", (home.path() / "kept").string(), "--select", "10.5-20", source});
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  ASSERT_EQ(lines(kept.out).size(), 1u) << kept.out;
  const Bytes selection = ffmpegDecode(lines(kept.out)[0], "s16le");
  EXPECT_EQ(selection.size(), 19 * kRate / 2 * kFrame);
  EXPECT_TRUE(selection == slice(whole, from, to));

  const ProcessResult rest =
      cli({"convert", "--to", "flac", "--out", (home.path() / "rest").string(), "--except", "10.5-20", source});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  ASSERT_EQ(lines(rest.out).size(), 1u) << rest.out;
  const Bytes others = ffmpegDecode(lines(rest.out)[0], "s16le");
  Bytes expected = slice(whole, 0, from);
  const Bytes tail = slice(whole, to, whole.size());
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(others.size(), expected.size());
  EXPECT_TRUE(others == expected);
}

TEST_F(CliCut, SplitWritesOneTrackPerStampThatJoinBackToTheSource) {
  const std::string source = writeSweepFlac((home.path() / "long.flac").string(), 12);
  const fs::path out = home.path() / "tracks";
  const ProcessResult r = cli({"convert", "--to", "flac", "--out", out.string(), "--split", "00:00:04,9", source});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{(out / "Track1.flac").string(), (out / "Track2.flac").string(),
                                                    (out / "Track3.flac").string()}));
  Bytes joined;
  for (const auto& path : lines(r.out)) {
    const Bytes track = ffmpegDecode(path, "s16le");
    joined.insert(joined.end(), track.begin(), track.end());
  }
  EXPECT_EQ(ffmpegDecode((out / "Track2.flac").string(), "s16le").size(), 5 * kRate * kFrame);
  EXPECT_TRUE(joined == ffmpegDecode(source, "s16le"));
}

TEST_F(CliCut, RefusesStampsAndStretchesItCannotCut) {
  const std::string source = writeSweepFlac((home.path() / "short.flac").string(), 5);
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--split", "3,7"}, 1, "time-stamp:7 > FileLength:5"},
      {{"--split", "3,3"}, 1, "time-stamp have added"},
      {{"--split", "2.5"}, 2, "--split takes"},
      {{"--split", "1,x"}, 2, "--split takes"},
      {{"--select", "3-2"}, 2, "--select takes"},
      {{"--except", "abc"}, 2, "--except takes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", "--to", "wav", "--out", (home.path() / "out").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(source);
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.options[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.options[1] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"bogus"}, {"convert", "--to", "xyz", fixture("cbr.mp3")}, {"convert", fixture("cbr.mp3")},
           {"convert", "--to", "mp3"}, {"info"}, {"play"},
           {"convert", "--to", "wav", "--split", "5", "--select", "1-2", fixture("cbr.mp3")}}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: sondrel-cli"), std::string::npos);
  }
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Help goes to stdout with exit code 0, names every option of the command,
// and the manual page documents each of them too.
TEST_F(Cli, HelpNamesEveryOptionOfEachCommandAndTheManualPageDocumentsThem) {
  const std::string manual = readBytes(fs::path(SONDREL_SOURCE_DIR) / "data" / "sondrel-cli.1");
  ASSERT_FALSE(manual.empty());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"--help"}, {"list", "convert", "info", "tag", "play", "--help", "--version"}},
      {{"-h"}, {"convert", "--version"}},
      {{"convert", "--help"},
       {"--to", "--out", "--split", "--select", "--except", "--jobs", "--verify", "--pattern", "--replaygain",
        "--update", "--set"}},
      {{"--help", "convert"}, {"--to", "--jobs"}},
      {{"convert", "--bogus", "-h"}, {"--to"}},
      {{"tag", "--help"}, {"--title", "--artist", "--album", "--year", "--genre", "--comment", "--track"}},
      {{"play", "-h"}, {"--set"}},
      {{"list", "--help"}, {"--help"}},
      {{"info", "--help"}, {"--help"}},
  };
  for (const Case& c : cases) {
    const ProcessResult r = cli(c.args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 0) << label << r.err;
    EXPECT_TRUE(r.err.empty()) << label << r.err;
    EXPECT_TRUE(r.out.starts_with("usage: sondrel-cli")) << label << r.out;
    for (const auto& name : c.names) {
      EXPECT_NE(r.out.find(name), std::string::npos) << label << " lacks " << name;
      if (!name.starts_with("--")) continue;
      EXPECT_NE(manual.find("\\-\\-" + name.substr(2)), std::string::npos) << "the manual lacks " << name;
    }
  }
  const ProcessResult version = cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "sondrel-cli " SONDREL_VERSION "\n");
}

// Whatever the command line gets wrong stops the run before any file is
// touched: exit code 2, the reason on stderr and where help is.
TEST_F(Cli, UnknownOptionsAndBadValuesStopBeforeAnyFileIsWritten) {
  const fs::path out = home.path() / "out";
  const std::string song = fixture("cbr.mp3");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"convert", "--to", "wav", "--bogus", song}, "unknown option '--bogus'"},
      {{"convert", "--to", "wav", "-x", song}, "unknown option '-x'"},
      {{"info", "--verify", song}, "unknown option '--verify'"},
      {{"convert", "--to", "nonsense", song}, "--to takes wav, mp3"},
      {{"convert", song, "--to"}, "missing value after '--to'"},
      {{"convert", "--to", "wav", "--verify=1", song}, "unexpected value after '--verify"},
      {{"convert", "--to", "wav", "--jobs", "0", song}, "--jobs 0: spinjobs takes a number from 1 to 64"},
      {{"convert", "--to", "wav", "--jobs", "65", song}, "--jobs 65: spinjobs takes a number from 1 to 64"},
      {{"convert", "--to", "wav", "--jobs", "two", song}, "--jobs two"},
      {{"convert", "--to", "cue", "--split", "1", song}, "--to cue"},
      {{"convert", "--to", "wav", "--set", "nosuch=1", song}, "no setting named 'nosuch'"},
      {{"convert", "--to", "wav", "--set", "cnorm", song}, "--set takes CONTROL=VALUE"},
      {{"convert", "--to", "wav", "--set", "cnorm=2", song}, "cnorm takes 0 or 1"},
      {{"convert", "--to", "wav", "--set", "cmp3cbr=0", song}, "cmp3cbr is one of a group of radio buttons"},
      {{"convert", "--to", "wav", "--set", "mp3samplecom=9", song}, "mp3samplecom takes an item index from 0 to 6"},
      {{"convert", "--to", "wav", "--set", "mp3samplecom=2", "--set", "mp3cbrbitratecom=14", song},
       "mp3cbrbitratecom takes an item index from 0 to 13"},  // the 16000 Hz list is shorter
      {{"convert", "--to", "wav", "--set", "barlowcut=10001", song}, "barlowcut takes a number from 0 to 10000"},
      {{"convert", "--to", "wav", "--set", "efolder=a\nb", song}, "efolder takes text"},
      {{"play", "--set", "bogus=1", song}, "no setting named 'bogus'"},
      {{"info", song, song}, "unexpected argument"},
      {{"tag", "--title", "x"}, "tag needs a FILE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (args[0] == "convert") args.insert(args.begin() + 1, {"--out", out.string()});
    const ProcessResult r = cli(args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 2) << label;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << label << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << label << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << label << ": " << r.out;
    EXPECT_FALSE(fs::exists(out)) << label;
  }
}

// --set changes a setting for the run it is given to; the profile file keeps
// what the user chose, and the next run goes by it again.
TEST_F(Cli, SetChangesASettingForThisRunOnly) {
  const fs::path profile = home.path() / "Documents" / "qorv" / "qorv.ini";
  fs::create_directories(profile.parent_path());
  writeFile(profile.string(), "[dsp]\nnormalize=1\n[misc]\njobs=1\n");
  const std::string before = readBytes(profile);
  const std::string quiet = writeToneWav((home.path() / "quiet.wav").string(), 0.25, 1);

  const ProcessResult plain = cli({"convert", "--to", "wav", "--out", (home.path() / "plain").string(), "--set",
                                   "cnorm=0", quiet});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(lines(plain.out).size(), 1u) << plain.out;
  EXPECT_TRUE(ffmpegDecode(lines(plain.out)[0], "s16le") == ffmpegDecode(quiet, "s16le"))
      << "with the normalizer off the samples pass unchanged";
  EXPECT_EQ(readBytes(profile), before);

  const ProcessResult louder = cli({"convert", "--to", "wav", "--out", (home.path() / "louder").string(), "--jobs",
                                    "2", "--verify", quiet});
  ASSERT_EQ(louder.exitCode, 0) << louder.err;
  ASSERT_EQ(lines(louder.out).size(), 1u) << louder.out;
  EXPECT_FALSE(ffmpegDecode(lines(louder.out)[0], "s16le") == ffmpegDecode(quiet, "s16le"))
      << "the profile's normalizer is on again";
  // --verify checked the WAV it wrote, and says so beside the messages.
  EXPECT_EQ(louder.err, "verified: " + lines(louder.out)[0] + "\n");
  EXPECT_EQ(readBytes(profile), before);
}

// A path that cannot be used is named; the others are still done, and the
// exit code says not everything was.
TEST_F(Cli, PathsThatCannotBeUsedAreNamedAndTheRestIsDone) {
  const std::string missing = (home.path() / "nothing.mp3").string();
  const fs::path out = home.path() / "out";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> out;  // whole stdout lines; empty: not looked at
  };
  const Case cases[] = {
      {{"convert", "--to", "wav", "--out", out.string(), missing, fixture("cbr.mp3")}, {(out / "cbr.wav").string()}},
      {{"convert", "--to", "wav", "--out", out.string(), "--select", "0-1", missing, fixture("cbr.mp3")},
       {(out / "cbr.wav").string()}},
      {{"list", fixture("cbr.mp3"), missing}, {}},
      {{"info", missing}, {}},
      {{"tag", missing, "--title", "x"}, {}},
      {{"play", missing}, {}},
  };
  for (const Case& c : cases) {
    const ProcessResult r = cli(c.args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 1) << label;
    EXPECT_NE(r.err.find(missing + ": no such file\n"), std::string::npos) << label << ": " << r.err;
    if (!c.out.empty()) {
      EXPECT_EQ(lines(r.out), c.out) << label;
    }
  }
  EXPECT_EQ(lines(cli({"list", fixture("cbr.mp3"), missing}).out).size(), 1u);

  // Root reads everything: the locked file is tried by a user it locks out.
  const std::string locked = copy("cbr.mp3", home.path() / "locked");
  fs::permissions(locked, fs::perms::none);
  letOthersTraverse(home.path());
  letOthersTraverse(home.path() / "locked");
  EXPECT_TRUE(runAsUnprivileged([&] {
    const ProcessResult r = cli({"info", locked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(locked + ": cannot be read\n"), std::string::npos) << r.err;
    return true;
  }));
}

// Arguments reach the files byte for byte, also names that are not UTF-8.
TEST_F(Cli, FileNamesThatAreNotUtf8AreUsedAsGiven) {
  const fs::path folder = home.path() / "latin1";
  fs::create_directories(folder);
  const fs::path song = folder / "caf\xE9.mp3";
  fs::copy_file(fixture("cbr.mp3"), song);
  const ProcessResult info = cli({"info", song.string()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  const ProcessResult converted = cli({"convert", "--to", "wav", "--out", folder.string(), song.string()});
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_EQ(lines(converted.out), std::vector<std::string>{(folder / "caf\xE9.wav").string()});
}

}  // namespace
}  // namespace sondrel::test
