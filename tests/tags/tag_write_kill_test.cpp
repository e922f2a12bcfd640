// A tag write killed at any moment leaves the file as it was or as the write
// makes it, byte for byte, and one stopped by SIGTERM leaves no temporary file
// beside it. `sondrel-cli tag` is killed at random moments, concentrated on
// the stretch where it reads and writes the file, and the file is compared
// after each kill with the original and with the result of a write that ran to
// its end (whose tags TagLib reads and whose audio FFmpeg decodes as before).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 40;
const std::string kNewTitle = "Written while killed";

// Starts `argv` with its output thrown away; the child's id.
pid_t spawnQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Bytes the process has written so far (its "wchar" count), -1 once it is gone.
int64_t bytesWritten(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    int64_t value = 0;
    io >> value;
    if (key == "wchar:") return value;
  }
  return -1;
}

// Times of one run, from its start.
struct ChildRun {
  std::chrono::microseconds firstWrite{-1};  // its first written byte (-1: none seen)
  std::chrono::microseconds lastWrite{-1};   // the last time its count of written bytes grew
  std::chrono::microseconds end{};
  bool killed = false;  // the signal ended it, not its own exit
};

// When a kill is sent: `delay` after the start, or after the first byte the
// program writes (from there on a file can be damaged).
struct KillAt {
  int signal = 0;  // 0: never
  std::chrono::microseconds delay{};
  bool fromFirstWrite = false;
};

ChildRun runAndKill(const std::vector<std::string>& argv, KillAt at) {
  auto since = [start = Clock::now()] {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  };
  const pid_t pid = spawnQuietly(argv);
  ChildRun run;
  int64_t written = 0;
  bool sent = false;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    const auto now = since();
    const int64_t count = bytesWritten(pid);
    if (count > written) {
      written = count;
      if (run.firstWrite.count() < 0) run.firstWrite = now;
      run.lastWrite = now;
    }
    const bool due = at.fromFirstWrite ? run.firstWrite.count() >= 0 && now >= run.firstWrite + at.delay
                                       : now >= at.delay;
    if (at.signal && !sent && due) {
      kill(pid, at.signal);
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(10));
  }
  run.end = since();
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == at.signal;
  return run;
}

std::string cliPath() { return (buildDir() / "sondrel-cli").string(); }

struct KillCase {
  std::string name;
  // Makes the file to be tagged in `dir` from the fixtures with real encoders.
  std::function<std::string(const fs::path& dir)> make;
  std::vector<std::string> options;
};

std::string ff(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return argv.back();
}

// A minute of the sweep: TagLib moves the media of an MP4 in place in many
// small steps, and a longer file gives a kill more of them to land in.
std::string minuteWav(const fs::path& dir) {
  const std::string sweep = fixture("sweep20.wav");
  return ff({"-i", sweep, "-i", sweep, "-i", sweep, "-filter_complex", "concat=n=3:v=0:a=1", "-c:a", "pcm_s16le",
             (dir / "minute.wav").string()});
}

// `flac`'s own layout: a seek table, the comments, a picture when given, and
// the padding.
std::string flacWith(const fs::path& dir, const std::string& padding, bool picture) {
  const std::string out = (dir / "song.flac").string();
  std::vector<std::string> argv{"flac", "--silent", "-f", "--padding=" + padding, "-o", out};
  if (picture) {
    // Noise does not compress: a cover of a few megabytes.
    argv.push_back("--picture=" + ff({"-f", "lavfi", "-i", "nullsrc=s=1000x1000,geq=random(1)*255:random(1)*255:128",
                                      "-frames:v", "1", (dir / "cover.png").string()}));
  }
  argv.push_back(fixture("sweep20.wav"));
  const ProcessResult r = run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

std::string mp3WithBothTags(const fs::path& dir) {
  const std::string out = (dir / "song.mp3").string();
  const ProcessResult r = run({"lame", "--quiet", "-b", "320", fixture("sweep20.wav"), out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  TagLib::MPEG::File file(out.c_str());
  file.ID3v2Tag(true)->setTitle("Old title");
  file.ID3v1Tag(true)->setTitle("Old title");
  EXPECT_TRUE(file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2));
  return out;
}

const KillCase kCases[] = {
    // The new comments fit into the padding: the metadata keeps its size, but
    // the cover art behind the comments moves.
    {"FlacInPlace", [](const fs::path& dir) { return flacWith(dir, "8192", true); }, {"--title", kNewTitle}},
    // No padding: the comments grow, so the audio moves.
    {"FlacRewrite", [](const fs::path& dir) { return flacWith(dir, "0", false); }, {"--title", kNewTitle}},
    {"Mp3", mp3WithBothTags, {"--title", kNewTitle}},
    // The movie header in front of the media data: a growing tag moves all of it.
    {"Mp4",
     [](const fs::path& dir) {
       return ff({"-i", minuteWav(dir), "-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart",
                  (dir / "song.m4a").string()});
     },
     {"--title", kNewTitle, "--comment", std::string(300, 'c')}},
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledTagWrite : public testing::TestWithParam<KillCase> {};

TEST_P(KilledTagWrite, LeavesTheOldFileOrTheNewOne) {
  const KillCase& c = GetParam();
  TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  const std::string made = c.make(dir.path());
  ASSERT_TRUE(fs::exists(made));
  const std::string target = (work / fs::path(made).filename()).string();
  std::vector<std::string> argv{cliPath(), "tag", target};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  setenv("HOME", dir.path().c_str(), 1);

  // The two results a write may leave: the file before and after a whole run.
  const std::vector<uint8_t> before = readFile(made);
  auto restore = [&] { fs::copy_file(made, target, fs::copy_options::overwrite_existing); };
  std::vector<ChildRun> whole;
  for (int i = 0; i < 3; ++i) {
    restore();
    whole.push_back(runAndKill(argv, {}));
  }
  const std::vector<uint8_t> after = readFile(target);
  ASSERT_NE(after, before) << "the write changed nothing";
  {
    TagLib::FileRef file(target.c_str());
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.tag()->title().to8Bit(true), kNewTitle);
  }
  EXPECT_EQ(ffmpegDecode(target, "s16le"), ffmpegDecode(made, "s16le")) << "the audio changed";
  // The middle one of the three runs times the kills.
  std::sort(whole.begin(), whole.end(), [](const ChildRun& x, const ChildRun& y) { return x.end < y.end; });
  const ChildRun typical = whole[1];
  ASSERT_GE(typical.firstWrite.count(), 0) << "no write seen";
  std::printf("%s: first write after %lld us, last after %lld us, end after %lld us\n", c.name.c_str(),
              (long long)typical.firstWrite.count(), (long long)typical.lastWrite.count(),
              (long long)typical.end.count());

  // A quarter of the kills while the program writes, a quarter anywhere in
  // its run, and the rest between its first write and its end, every other
  // one of these a SIGTERM.
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto upTo = [&](std::chrono::microseconds limit) {
    return std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, limit.count())(random));
  };
  const auto writing = typical.lastWrite - typical.firstWrite + std::chrono::microseconds(200);
  const auto afterFirstWrite = typical.end - typical.firstWrite;
  int asBefore = 0, asAfter = 0, broken = 0, stray = 0, terms = 0, hits = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    restore();
    KillAt at;
    switch (kill % 4) {
      case 0: at = {SIGKILL, upTo(writing), true}; break;
      case 1: at = {SIGKILL, upTo(typical.end * 11 / 10), false}; break;
      case 2: at = {SIGKILL, upTo(afterFirstWrite), true}; break;
      default: at = {SIGTERM, upTo(afterFirstWrite), true}; break;
    }
    const int signal = at.signal;
    hits += runAndKill(argv, at).killed;
    const std::vector<uint8_t> now = readFile(target);
    if (now == before) {
      ++asBefore;
    } else if (now == after) {
      ++asAfter;
    } else {
      ++broken;
      ADD_FAILURE() << "kill " << kill << " (" << (signal == SIGTERM ? "SIGTERM" : "SIGKILL")
                    << ") left a file that is neither the old nor the new one";
    }
    if (signal == SIGTERM) {
      ++terms;
      for (const auto& entry : fs::directory_iterator(work)) {
        if (entry.path() == fs::path(target)) continue;
        ++stray;
        ADD_FAILURE() << "SIGTERM left " << entry.path().filename();
      }
    }
    for (const auto& entry : fs::directory_iterator(work))
      if (entry.path() != fs::path(target)) fs::remove(entry.path());
  }
  std::printf("%s: %d kills (%d SIGTERM, %d before the program ended), %d old, %d new, %d broken, "
              "%d temporaries left by SIGTERM\n",
              c.name.c_str(), kKills, terms, hits, asBefore, asAfter, broken, stray);
}

INSTANTIATE_TEST_SUITE_P(Writes, KilledTagWrite, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sondrel::test
