#include "audio/encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "audio/pcm_pack.h"

extern char** environ;

namespace sondrel::audio {
namespace {

using Clock = std::chrono::steady_clock;

// Common part: hooks itself to the stream and removes itself when destroyed.
class StreamEncoder : public Encoder {
 public:
  StreamEncoder(Stream& stream, int floatBits) : stream_(stream), floatBits_(floatBits) {}
  ~StreamEncoder() override {
    if (sinkId_) stream_.removeSink(sinkId_);
  }
  std::string failureReason() const override { return reason_; }

 protected:
  void attach() {
    sinkId_ = stream_.addSink([this](const void* data, size_t bytes) {
      if (failed_) return;
      packPcm(data, bytes, stream_.format(), floatBits_, packed_);
      if (!write(packed_.data(), packed_.size())) failed_ = true;
    });
  }
  void detach() {
    if (sinkId_) stream_.removeSink(sinkId_);
    sinkId_ = 0;
  }
  int bits() const { return packedBits(stream_.format(), floatBits_); }
  virtual bool write(const uint8_t* data, size_t size) = 0;
  // Keeps the first reason: later ones are its consequences.
  void fail(std::string reason) {
    failed_ = true;
    if (reason_.empty()) reason_ = std::move(reason);
  }

  Stream& stream_;
  int floatBits_;
  int sinkId_ = 0;
  bool failed_ = false;
  std::string reason_;
  std::vector<uint8_t> packed_;
};

class WavFileEncoder : public StreamEncoder {
 public:
  WavFileEncoder(Stream& stream, int floatBits) : StreamEncoder(stream, floatBits) {}
  ~WavFileEncoder() override {
    if (file_) std::fclose(file_);
  }
  bool open(const std::string& path, std::string* whyNot) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
      if (whyNot) *whyNot = std::strerror(errno);
      return false;
    }
    // Blocks arrive a few KiB at a time; writing them in large pieces saves
    // most of the system calls a long file would otherwise take. (The C
    // library keeps its own small buffer unless it is handed one.)
    buffer_.resize(1 << 18);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    const auto header = wavHeader(stream_.rate(), stream_.channels(), bits(), 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
      if (whyNot) *whyNot = std::strerror(errno);
      return false;
    }
    attach();
    return true;
  }
  bool active() override { return file_ && !failed_; }
  bool stop() override {
    detach();
    if (!file_) return false;
    // Sizes in the header are patched once the length is known; a file past
    // 4 GiB keeps the largest size the header can hold.
    const uint32_t data = dataBytes_ > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes_);
    bool ok = !failed_;
    if (ok && dataBytes_ % 2 && std::fputc(0, file_) == EOF) ok = checked(false);  // chunks are word aligned
    const auto header = wavHeader(stream_.rate(), stream_.channels(), bits(), data);
    ok = ok && checked(std::fseek(file_, 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), file_) == header.size());
    ok = checked(std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok;
  }

 private:
  bool write(const uint8_t* data, size_t size) override {
    dataBytes_ += size;
    return checked(std::fwrite(data, 1, size, file_) == size);
  }
  bool checked(bool ok) {
    if (!ok) fail(std::strerror(errno));
    return ok;
  }
  std::vector<char> buffer_;  // the file's buffer; closed before it goes
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
};

// The last words an encoder wrote to its error output: enough to say why it
// failed, never more than a few KiB however much progress it prints.
class ErrorTail {
 public:
  void append(const char* data, size_t size) {
    text_.append(data, size);
    if (text_.size() > kKeep) text_.erase(0, text_.size() - kKeep);
  }
  // The line that says what went wrong: the last one that speaks of a
  // failure, else the last one at all (encoders print statistics after
  // their error). Progress lines end in a carriage return.
  std::string reason() const {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text_.size()) {
      size_t end = text_.find_first_of("\r\n", from);
      if (end == std::string::npos) end = text_.size();
      std::string line = text_.substr(from, end - from);
      const auto blank = [](unsigned char c) { return std::isspace(c); };
      line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
      line.erase(std::find_if_not(line.rbegin(), line.rend(), blank).base(), line.end());
      if (!line.empty()) lines.push_back(std::move(line));
      from = end + 1;
    }
    static constexpr const char* kFailureWords[] = {"error", "fail", "cannot", "can't", "unable", "no space", "denied"};
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      std::string lower = *line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      for (const char* word : kFailureWords)
        if (lower.find(word) != std::string::npos) return *line;
    }
    return lines.empty() ? std::string() : lines.back();
  }

 private:
  static constexpr size_t kKeep = 4096;
  std::string text_;
};

class ProgramEncoder : public StreamEncoder {
 public:
  ProgramEncoder(Stream& stream, int floatBits, const EncoderWatch& watch)
      : StreamEncoder(stream, floatBits), watch_(watch) {}
  ~ProgramEncoder() override {
    detach();
    closeInput();
    // Still running here means the file was given up: the encoder and
    // anything it started go too, not left behind for init to adopt.
    if (pid_ > 0 && !exited_) terminate();
    if (errors_ >= 0) ::close(errors_);
  }

  bool start(const std::vector<std::string>& args, std::string* whyNot) {
    if (args.empty()) return false;
    name_ = args.front().substr(args.front().find_last_of('/') + 1);
    // A program that quits early must not end Sondrel with SIGPIPE: writes
    // then fail with EPIPE and the encoder reports itself inactive.
    signal(SIGPIPE, SIG_IGN);
    int input[2], errors[2];
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipe2(errors, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // Its own process group, so that stopping it reaches whatever it starts;
    // the signals we block or ignore are the encoder's to handle as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, usual;
    sigemptyset(&none);
    sigemptyset(&usual);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&usual, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &usual);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(errors[1]);
    if (rc != 0) {
      ::close(input[1]);
      ::close(errors[0]);
      pid_ = -1;
      if (whyNot) *whyNot = "cannot start " + args.front() + ": " + std::strerror(rc);
      return false;
    }
    input_ = input[1];
    errors_ = errors[0];
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
    fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
    // A deeper pipe lets decoding run ahead while the encoder works, instead
    // of the two taking turns every 64 KiB.
    fcntl(input_, F_SETPIPE_SZ, 1 << 20);
    const auto header = wavHeader(stream_.rate(), stream_.channels(), bits(), 0xFFFFFFFFu);
    if (!write(header.data(), header.size())) {
      failed_ = true;
      return true;  // started, but already gone: the first check reports it
    }
    attach();
    return true;
  }

  bool active() override {
    if (failed_ || input_ < 0 || pid_ <= 0) return false;
    if (reap(false)) {
      fail(exitText());
      return false;
    }
    return true;
  }

  bool stop() override {
    detach();
    closeInput();
    // The encoder finishes the file once its input has ended; one that does
    // not, within the limit, has hung.
    const auto deadline = Clock::now() + watch_.stallLimit;
    while (pid_ > 0 && !exited_) {
      if (aborted()) {
        fail("stopped before the end");
        terminate();
        break;
      }
      if (reap(false)) break;
      if (Clock::now() >= deadline) {
        fail(name_ + " did not finish its file within " + secondsText(watch_.stallLimit) + " after its input ended");
        terminate();
        break;
      }
      waitForErrors(50);
    }
    drainErrors();
    const bool clean = pid_ > 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    if (!clean) fail(exitText());
    return clean && !failed_;
  }

 private:
  bool write(const uint8_t* data, size_t size) override {
    auto lastTaken = Clock::now();
    while (size > 0) {
      if (aborted()) {
        fail("stopped before the end");
        return false;
      }
      const ssize_t n = ::write(input_, data, size);
      if (n > 0) {
        data += n;
        size -= static_cast<size_t>(n);
        lastTaken = Clock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        // The pipe is full: wait for the encoder to read, reading what it
        // says meanwhile so that it never blocks on its own error output.
        pollfd fds[2] = {{input_, POLLOUT, 0}, {errors_, POLLIN, 0}};
        ::poll(fds, 2, 200);
        if (fds[1].revents) drainErrors();
        if (Clock::now() - lastTaken >= watch_.stallLimit) {
          fail(name_ + " stopped reading its input for " + secondsText(watch_.stallLimit));
          terminate();
          return false;
        }
        continue;
      }
      // The encoder has closed its input (EPIPE): it is ending, and its exit
      // says why; one that lingers is ended.
      const auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(watch_.stallLimit, std::chrono::seconds(5));
      while (!reap(false) && Clock::now() < deadline && !aborted()) waitForErrors(20);
      if (!exited_) terminate();
      drainErrors();
      fail(exitText());
      return false;
    }
    drainErrors();
    return true;
  }

  bool aborted() const { return watch_.abort && watch_.abort->load(); }

  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // True once the encoder has ended (and been waited for).
  bool reap(bool block) {
    if (pid_ <= 0 || exited_) return exited_;
    int status = 0;
    pid_t rc;
    while ((rc = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (rc == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }

  // Ends the encoder's whole process group: politely, then for sure.
  void terminate() {
    if (pid_ <= 0) return;
    if (!exited_) {
      ::kill(-pid_, SIGTERM);
      const auto deadline = Clock::now() + std::chrono::seconds(2);
      while (!reap(false) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!exited_) {
        ::kill(-pid_, SIGKILL);
        reap(true);
      }
    }
    // Whatever the encoder started and left behind.
    ::kill(-pid_, SIGKILL);
  }

  void waitForErrors(int milliseconds) {
    if (errors_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return;
    }
    pollfd fd{errors_, POLLIN, 0};
    if (::poll(&fd, 1, milliseconds) > 0) drainErrors();
  }

  void drainErrors() {
    if (errors_ < 0) return;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(errors_, chunk, sizeof chunk);
      if (n > 0) {
        tail_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        ::close(errors_);
        errors_ = -1;
      }
      return;
    }
  }

  std::string exitText() const {
    std::string text;
    if (!exited_) text = name_ + " stopped taking its input";
    else if (WIFSIGNALED(status_)) text = name_ + " was ended by signal " + std::to_string(WTERMSIG(status_));
    else text = name_ + " stopped with exit code " + std::to_string(WEXITSTATUS(status_));
    const std::string said = tail_.reason();
    return said.empty() ? text : text + ": " + said;
  }

  static std::string secondsText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
  }

  EncoderWatch watch_;
  std::string name_;
  pid_t pid_ = -1;
  int input_ = -1;
  int errors_ = -1;
  bool exited_ = false;
  int status_ = 0;
  ErrorTail tail_;
};

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false;
  bool any = false;
  for (char c : commandLine) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

std::unique_ptr<Encoder> startWavFile(Stream& stream, const std::string& path, int floatBits, std::string* whyNot) {
  auto encoder = std::make_unique<WavFileEncoder>(stream, floatBits);
  if (!encoder->open(path, whyNot)) return nullptr;
  return encoder;
}

std::unique_ptr<Encoder> startProgram(Stream& stream, const std::string& commandLine, int floatBits,
                                      const EncoderWatch& watch, std::string* whyNot) {
  auto encoder = std::make_unique<ProgramEncoder>(stream, floatBits, watch);
  if (!encoder->start(splitCommandLine(commandLine), whyNot)) return nullptr;
  return encoder;
}

}  // namespace sondrel::audio
