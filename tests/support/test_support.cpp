/*
 * Implements the shared test helpers: paths fixed when the tests are built, self-removing scratch
 * folders, and a process runner that the FFmpeg, ffprobe and mutagen oracles and the fixture
 * writers all go through. run() feeds standard input and drains standard output and error together
 * in one poll loop, so a child that fills one pipe while the other is being written does not stall
 * the test. ffmpegDecode and mutagenTags throw on a non-zero exit, ffprobeStream returns whatever
 * was printed, and the fixture writers add a test failure but still return the path.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

extern char** environ;

namespace sondrel::test {

std::string fixture(const std::string& name) { return std::string(SONDREL_FIXTURE_DIR) + "/" + name; }

std::filesystem::path buildDir() { return SONDREL_BUILD_DIR; }

TempDir::TempDir() {
  std::random_device rd;
  // create_directory returns false when the name is taken, so a clash just draws another random
  // name; after 100 clashes the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("sondrel-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ProcessResult run(const std::vector<std::string>& argv, const std::string& stdinData) {
  int inPipe[2], outPipe[2], errPipe[2];
  // A child that stops reading early must fail our write, not kill the test.
  signal(SIGPIPE, SIG_IGN);
  // O_CLOEXEC keeps the parent's pipe ends out of the child; only the three duplicated onto 0, 1
  // and 2 survive the exec.
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends here, or the output pipes would never report end of file
  // when the child exits.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult result;
  // A program that cannot be started leaves exitCode at -1, with the reason in err.
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  size_t written = 0;
  if (stdinData.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  // Non-blocking, so a write takes only what the pipe can hold and the loop goes back to reading
  // the child's output.
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  std::string* sinks[2] = {&result.out, &result.err};
  int fds[2] = {outPipe[0], errPipe[0]};
  bool open[2] = {true, true};
  char buf[65536];
  while (open[0] || open[1]) {
    pollfd pfd[3];
    int n = 0;
    int map[3];
    for (int i = 0; i < 2; ++i)
      if (open[i]) {
        pfd[n] = {fds[i], POLLIN, 0};
        map[n++] = i;
      }
    int inSlot = -1;
    if (inPipe[1] >= 0) {
      pfd[n] = {inPipe[1], POLLOUT, 0};
      inSlot = n++;
    }
    if (poll(pfd, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) break;
    for (int k = 0; k < n; ++k) {
      if (k == inSlot) {
        if (pfd[k].revents & (POLLOUT | POLLERR | POLLHUP)) {
          ssize_t w = write(inPipe[1], stdinData.data() + written, stdinData.size() - written);
          if (w > 0) written += static_cast<size_t>(w);
          // With SIGPIPE ignored, a child that closed its input shows up here as a write error;
          // the rest of the input is then given up.
          if (w < 0 && errno != EAGAIN) written = stdinData.size();
          if (written >= stdinData.size()) {
            close(inPipe[1]);
            inPipe[1] = -1;
          }
        }
        continue;
      }
      // Zero or an error from read means the stream is done, and its slot leaves the poll set on
      // the next pass.
      if (pfd[k].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t r = read(pfd[k].fd, buf, sizeof buf);
        if (r > 0) sinks[map[k]]->append(buf, static_cast<size_t>(r));
        else open[map[k]] = false;
      }
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, as shells do.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<uint8_t> ffmpegDecode(const std::string& path, const std::string& format) {
  auto r = run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", format, "-"});
  if (r.exitCode != 0) throw std::runtime_error("ffmpeg could not decode " + path + ": " + r.err);
  return {r.out.begin(), r.out.end()};
}

std::string ffprobeStream(const std::string& path, const std::string& field) {
  auto r = run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + field, "-of",
                "default=noprint_wrappers=1:nokey=1", path});
  // The exit code is not checked: a failed probe gives only what was printed.
  std::string v = r.out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

std::map<std::string, std::string> mutagenTags(const std::string& path) {
  // Debian's own interpreter, which has python3-mutagen.
  auto r = run({"/usr/bin/python3", std::string(SONDREL_TEST_SOURCE_DIR) + "/support/mutagen_tags.py", path});
  if (r.exitCode != 0) throw std::runtime_error("mutagen could not read " + path + ": " + r.err);
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    const size_t equals = line.find('=');
    // Each line splits at its first '=', so values may hold '='; lines without one are skipped,
    // and a repeated key keeps its last value.
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return fields;
}

std::string testName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

std::string writeToneWav(const std::string& path, double amplitude, int seconds) {
  const std::string a = std::to_string(amplitude);
  const auto made = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "aevalsrc=" + a + "*sin(2*PI*440*t)|" + a + "*sin(2*PI*660*t):s=44100:d=" +
                             std::to_string(seconds),
                         "-c:a", "pcm_s16le", path});
  // A failed render marks the test failed but still returns the path.
  if (made.exitCode != 0) ADD_FAILURE() << made.err;
  return path;
}

std::string writeSweepFlac(const std::string& path, int seconds) {
  const auto made = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(100+20*t)*t)|0.3*sin(2*PI*(300+7*t)*t):s=44100:d=" +
                             std::to_string(seconds),
                         "-c:a", "flac", "-sample_fmt", "s16", path});
  if (made.exitCode != 0) ADD_FAILURE() << made.err;
  return path;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, hence the empty result.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sondrel::test
