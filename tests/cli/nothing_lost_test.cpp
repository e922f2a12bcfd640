// What sondrel-cli never does to a user's files, tried as a user meets it: a
// folder converted into itself, sources reached through links, a disc image
// written beside its source, same-named sources, a full disk, encoders that
// fail or hang, and the program stopped by a signal. Every source stays as it
// was, every printed path is a whole file of its own, nothing broken or
// temporary is left behind, and every failure ends the command with exit 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "cli_fixture.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

struct NothingLost : Cli {
  // A copy of the program whose bin/lame is `script` (with `out` set to the
  // file it is asked to write); the other encoders are the real ones.
  fs::path programWith(const std::string& script) {
    const fs::path folder = home.path() / ("program" + std::to_string(++programs));
    fs::create_directories(folder / "bin");
    fs::copy_file(buildDir() / "sondrel-cli", folder / "sondrel-cli");
    for (const auto& entry : fs::directory_iterator(buildDir() / "bin"))
      if (entry.path().filename() != "lame") fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
    writeFile((folder / "bin/lame").string(), "#!/bin/sh\nfor out; do :; done\n" + script);
    fs::permissions(folder / "bin/lame", fs::perms::owner_all);
    return folder / "sondrel-cli";
  }
  std::string realLame() const { return fs::canonical(buildDir() / "bin/lame").string(); }
  int programs = 0;
};

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every printed path is an audio file of its own: no two are one file.
void expectWholeDistinctOutputs(const std::vector<std::string>& printed) {
  std::set<ino_t> inodes;
  for (const auto& path : printed) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path << " was printed but is not there";
    EXPECT_TRUE(inodes.insert(st.st_ino).second) << path << " is another output too";
  }
}

TEST_F(NothingLost, AFolderConvertedIntoItselfKeepsEveryOriginal) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    const fs::path folder = home.path() / (std::string("music") + jobs);
    const std::string wav = copy("sweep20.wav", folder);
    fs::rename(wav, folder / "a.wav");
    fs::rename(copy("cbr.mp3", folder), folder / "a.mp3");
    const auto mine = readFile((folder / "a.mp3").string());
    const ProcessResult r = cli({"convert", "--to", "mp3", "--jobs", jobs, "--out", folder.string(), folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile((folder / "a.mp3").string()), mine);
    EXPECT_EQ(readFile((folder / "a.wav").string()), readFile(fixture("sweep20.wav")));
    EXPECT_EQ(lines(r.out).size(), 2u) << r.out;
    expectWholeDistinctOutputs(lines(r.out));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.mp3", "a.wav", "a_1.mp3", "a_2.mp3"}));
  }
}

TEST_F(NothingLost, ASourceReachedThroughALinkIsNeverWrittenOver) {
  const fs::path music = home.path() / "music";
  fs::rename(copy("sweep20.wav", music), music / "a.wav");
  fs::rename(copy("s16_22050_1.wav", music), music / "h.wav");
  fs::create_directory_symlink(music, home.path() / "linked");
  fs::create_directories(home.path() / "elsewhere");
  fs::create_hard_link(music / "h.wav", home.path() / "elsewhere" / "h.wav");
  const auto a = readFile((music / "a.wav").string());
  const auto h = readFile((music / "h.wav").string());
  const ProcessResult r = cli({"convert", "--to", "wav", "--out", music.string(), (home.path() / "linked/a.wav").string(),
                               (home.path() / "elsewhere/h.wav").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile((music / "a.wav").string()), a);
  EXPECT_EQ(readFile((music / "h.wav").string()), h);
  EXPECT_EQ(fs::hard_link_count(music / "h.wav"), 2u);
  expectWholeDistinctOutputs(lines(r.out));
}

// The default disc image (Monkey's Audio) and a WAV one, written into the
// folder of the image they are made from.
TEST_F(NothingLost, ADiscImageIntoItsSourcesFolderKeepsTheSourceImageAndSheet) {
  for (const char* format : {"4", "0"}) {
    SCOPED_TRACE(format);
    const fs::path folder = home.path() / (std::string("disc") + format);
    fs::create_directories(folder);
    const auto made = run({"ffmpeg", "-nostdin", "-v", "error", "-i", fixture("image612.flac"), "-t", "6",
                           (folder / "CDImage.wav").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    writeFile((folder / "CDImage.cue").string(),
              "FILE \"CDImage.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    INDEX 01 00:03:00\r\n");
    const auto image = readFile((folder / "CDImage.wav").string());
    const auto sheet = readFile((folder / "CDImage.cue").string());
    const ProcessResult r = cli({"convert", "--to", "cue", "--set", std::string("cueformatcom=") + format, "--out",
                                 folder.string(), (folder / "CDImage.cue").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile((folder / "CDImage.wav").string()), image);
    EXPECT_EQ(readFile((folder / "CDImage.cue").string()), sheet);
    const auto printed = lines(r.out);
    ASSERT_EQ(printed.size(), 2u) << r.out;
    expectWholeDistinctOutputs(printed);
    EXPECT_NEAR(std::atof(ffprobeStream(printed[0], "duration").c_str()), 8.0, 0.05);  // two seconds of gap
  }
}

// Two albums' "01 - Intro", or s1.wav beside s1.flac: each gets a file, and
// every printed path is one (the overwrite rule is about files that were
// there before the command).
TEST_F(NothingLost, SourcesOfOneNameGetAnOutputEach) {
  const fs::path one = home.path() / "one", two = home.path() / "two";
  fs::rename(copy("lossless.flac", one), one / "01 - Intro.flac");
  fs::rename(copy("sweep20.flac", two), two / "01 - Intro.flac");
  fs::rename(copy("s16_22050_1.wav", one), one / "s1.wav");
  fs::rename(copy("lossless.flac", one), one / "s1.flac");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const fs::path out = home.path() / (std::string("out") + jobs);
    const ProcessResult r = cli({"convert", "--to", "mp3", "--jobs", jobs, "--out", out.string(), one.string(), two.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto printed = lines(r.out);
    EXPECT_EQ(printed.size(), 4u) << r.out;
    expectWholeDistinctOutputs(printed);
    EXPECT_EQ(namesIn(out).size(), 4u);
  }
}

TEST_F(NothingLost, SplittingTwoFilesKeepsTheTracksOfBoth) {
  const std::string first = copy("lossless.flac", home.path() / "a");
  const std::string second = copy("sweep20.flac", home.path() / "b");
  const fs::path out = home.path() / "out";
  const ProcessResult r = cli({"convert", "--to", "wav", "--split", "1", "--out", out.string(), first, second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto printed = lines(r.out);
  ASSERT_EQ(printed.size(), 4u) << r.out;
  expectWholeDistinctOutputs(printed);
  // Each file's tracks together are that file again.
  EXPECT_NEAR(std::atof(ffprobeStream(printed[0], "duration").c_str()) +
                  std::atof(ffprobeStream(printed[1], "duration").c_str()),
              std::atof(ffprobeStream(first, "duration").c_str()), 0.01);
  EXPECT_NEAR(std::atof(ffprobeStream(printed[2], "duration").c_str()) +
                  std::atof(ffprobeStream(printed[3], "duration").c_str()),
              20.0, 0.01);
}

// A link planted at the output's name is replaced, never written through.
TEST_F(NothingLost, ALinkAtTheOutputsNameIsReplacedNotFollowed) {
  const fs::path out = home.path() / "out";
  fs::create_directories(out);
  const std::string victim = (home.path() / "victim.txt").string();
  writeFile(victim, "precious");
  fs::create_symlink(victim, out / "lossless.mp3");
  const ProcessResult r = cli({"convert", "--to", "mp3", "--out", out.string(), fixture("lossless.flac")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(victim), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_FALSE(fs::is_symlink(out / "lossless.mp3"));
  EXPECT_EQ(ffprobeStream((out / "lossless.mp3").string(), "codec_name"), "mp3");
}

// An encoder that says it succeeded is not believed: its file must be there
// and hold the audio it was given. The folder keeps nothing of a failure.
TEST_F(NothingLost, AFailedOutputIsAFailureAndLeavesNothing) {
  struct Case {
    const char* what;
    std::string script;
    const char* says;
  };
  const Case cases[] = {
      {"writes nothing", "cat > /dev/null\n", "the encoder wrote no file"},
      {"writes a file cut short", "head -c 1000000 | \"" + realLame() + "\" --quiet - \"$out\"\ncat > /dev/null\n",
       "the written file holds"},
      {"loses its output folder", "\"" + realLame() + "\" \"$@\" && rm -r \"$(dirname \"$out\")\"\n",
       "the encoder wrote no file"},
      {"fails", "head -c 100000 > \"$out\"; echo 'lame: cannot go on' >&2; exit 2\n",
       "lame stopped with exit code 2: lame: cannot go on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = home.path() / "out";
    const ProcessResult r = run({programWith(c.script).string(), "convert", "--to", "mp3", "--out", out.string(),
                                 fixture("sweep20.flac")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find((out / "sweep20.mp3").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(namesIn(out).empty()) << namesIn(out).front();
    fs::remove_all(out);
  }
}

// A file system that fills up: every format fails with a message naming the
// output and the cause, and the folder is left empty. The small file system
// is a tmpfs mounted in a namespace of the program's own.
TEST_F(NothingLost, AFullDiskFailsTheFileAndLeavesNothing) {
  const fs::path small = home.path() / "small";
  fs::create_directories(small);
  for (const char* format : {"wav", "mp3", "wma", "ogg", "ape", "flac", "wavpack", "mpc", "aac"}) {
    SCOPED_TRACE(format);
    const std::string command = "mount -t tmpfs -o size=48k none \"$1\" && \"$2\" convert --to \"$3\" --out \"$1\" \"$4\"; "
                                "status=$?; ls -A \"$1\"; exit $status";
    const ProcessResult r = run({"unshare", "-rm", "sh", "-c", command, "sh", small.string(),
                                 (buildDir() / "sondrel-cli").string(), format, fixture("sweep20.flac")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // stdout: the printed outputs, then what the folder holds: nothing at all.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find((small / "sweep20.").string()), std::string::npos) << r.err;
  }
}

// SIGINT and SIGTERM stop the command: the encoder and whatever it started
// are ended, the unfinished output is removed, and the exit code says which
// signal it was.
TEST_F(NothingLost, ASignalEndsTheEncodersAndRemovesTheUnfinishedOutput) {
  const fs::path program = programWith("sleep 4242 &\nsleep 4243\n");
  for (const auto& [signal, code] : std::vector<std::pair<std::string, int>>{{"INT", 130}, {"TERM", 143}}) {
    SCOPED_TRACE(signal);
    const fs::path out = home.path() / ("out" + signal);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult r = run({"timeout", "--preserve-status", "-s", signal, "1", program.string(), "convert",
                                 "--to", "mp3", "--out", out.string(), fixture("sweep20.flac")});
    EXPECT_EQ(r.exitCode, code) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(namesIn(out).empty()) << namesIn(out).front();
    EXPECT_NE(run({"pgrep", "-f", "sleep 424[23]"}).exitCode, 0) << "a process of the encoder is left running";
    EXPECT_NE(r.err.find("Stopped by SIG" + signal), std::string::npos) << r.err;
  }
}

// Stopped midway through real conversions, the finished files stay whole and
// printed; nothing else is left.
TEST_F(NothingLost, AStoppedBatchKeepsWhatItFinished) {
  std::vector<std::string> sources;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
    const std::string path = copy("sweep20.flac", home.path() / "in");
    fs::rename(path, home.path() / "in" / (std::string(name) + ".flac"));
    sources.push_back((home.path() / "in" / (std::string(name) + ".flac")).string());
  }
  const fs::path out = home.path() / "out";
  std::vector<std::string> args = {"timeout", "--preserve-status", "-s", "TERM", "1.5",
                                   (buildDir() / "sondrel-cli").string(), "convert", "--to", "mp3", "--jobs", "1",
                                   "--out", out.string()};
  args.insert(args.end(), sources.begin(), sources.end());
  const ProcessResult r = run(args);
  EXPECT_EQ(r.exitCode, 143) << r.err;
  const auto printed = lines(r.out);
  EXPECT_LT(printed.size(), sources.size());
  expectWholeDistinctOutputs(printed);
  std::vector<std::string> names;
  for (const auto& path : printed) names.push_back(fs::path(path).filename().string());
  EXPECT_EQ(namesIn(out), names);
  for (const auto& path : printed) EXPECT_NEAR(std::atof(ffprobeStream(path, "duration").c_str()), 20.0, 0.1) << path;
}

// Two runs writing one output at the same moment: the file ends up as one
// of them, whole, never a mix of the two.
TEST_F(NothingLost, TwoRunsIntoOneFolderNeverInterleaveAFile) {
  const fs::path out = home.path() / "out";
  const std::string source = fixture("sweep20.flac");
  const std::string cli = (buildDir() / "sondrel-cli").string();
  const std::string command = "\"$1\" convert --to wav --out \"$2\" \"$3\" > /dev/null & "
                              "\"$1\" convert --to wav --set wavbitcom=0 --out \"$2\" \"$3\" > /dev/null; wait";
  const ProcessResult r = run({"sh", "-c", command, "sh", cli, out.string(), source});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"sweep20.wav"});
  // One of the two whole files, byte for byte, as each run makes it alone.
  const auto alone = [&](const std::vector<std::string>& settings, const std::string& folder) {
    std::vector<std::string> args = {cli, "convert", "--to", "wav", "--out", (home.path() / folder).string()};
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back(source);
    EXPECT_EQ(run(args).exitCode, 0);
    return readFile((home.path() / folder / "sweep20.wav").string());
  };
  const auto written = readFile((out / "sweep20.wav").string());
  EXPECT_TRUE(written == alone({}, "sixteen") || written == alone({"--set", "wavbitcom=0"}, "eight"));
}

TEST_F(NothingLost, PlayEndsOnSigterm) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const ProcessResult r = run({"timeout", "--preserve-status", "-s", "TERM", "1",
                               (buildDir() / "sondrel-cli").string(), "play", fixture("sweep20.flac")});
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(r.exitCode, 143) << r.err;
}

}  // namespace
}  // namespace sondrel::test
