#include "convert/pending_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace sondrel::convert {
namespace {

constexpr size_t kNameMax = 255;  // bytes of one name on every Linux file system we write to

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first `bytes` bytes of `text`, cut where no UTF-8 sequence is split.
std::string utf8Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool syncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string temporaryNameBeside(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string name = nameOf(path);
  const size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  for (;;) {
    std::string tag = ".part-";
    for (int i = 0; i < 8; ++i) tag += kDigits[random() & 15u];
    const size_t fixed = 1 + tag.size() + extension.size();
    const std::string kept = fixed < kNameMax ? utf8Prefix(stem, kNameMax - fixed) : std::string();
    const std::string candidate = folder + "." + kept + tag + extension.substr(0, kNameMax - 1 - tag.size());
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
}

PendingOutput::PendingOutput(std::string finalPath)
    : final_(std::move(finalPath)), temporary_(temporaryNameBeside(final_)) {}

PendingOutput::~PendingOutput() { removeTemporary(); }

PendingOutput::PendingOutput(PendingOutput&& other) noexcept
    : final_(std::move(other.final_)), temporary_(std::move(other.temporary_)), committed_(other.committed_) {
  other.temporary_.clear();
}

PendingOutput& PendingOutput::operator=(PendingOutput&& other) noexcept {
  if (this != &other) {
    removeTemporary();
    final_ = std::move(other.final_);
    temporary_ = std::move(other.temporary_);
    committed_ = other.committed_;
    other.temporary_.clear();
  }
  return *this;
}

void PendingOutput::removeTemporary() noexcept {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

PendingOutput::Commit PendingOutput::commit(bool replace, std::string& error) {
  if (committed_) return Commit::Done;
  // The data reaches the disk before the name does: after a crash the final
  // name holds the whole file or the old one, never an empty one.
  if (!syncPath(temporary_, O_RDONLY)) {
    error = std::strerror(errno);
    return Commit::Failed;
  }
  int rc = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), replace ? 0 : RENAME_NOREPLACE);
  if (rc != 0 && !replace && errno == EINVAL) {
    // A file system without the no-replace rename: a hard link fails just as
    // atomically when the name exists.
    rc = ::link(temporary_.c_str(), final_.c_str());
    if (rc == 0) ::unlink(temporary_.c_str());
  }
  if (rc != 0) {
    if (errno == EEXIST) return Commit::NameTaken;
    error = std::strerror(errno);
    return Commit::Failed;
  }
  committed_ = true;
  const std::string folder = folderOf(final_);
  syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  return Commit::Done;
}

std::string writeWholeFile(const std::string& path, const std::string& bytes, bool replace) {
  PendingOutput pending(path);
  const int fd = ::open(pending.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return why;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  std::string error;
  switch (pending.commit(replace, error)) {
    case PendingOutput::Commit::Done: return {};
    case PendingOutput::Commit::NameTaken: return std::strerror(EEXIST);
    case PendingOutput::Commit::Failed: break;
  }
  return error;
}

}  // namespace sondrel::convert
