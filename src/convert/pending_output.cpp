/*
 * Writes an output under a free temporary name beside its final path and moves it into place only
 * once it is whole. temporaryNameBeside picks the name. PendingOutput owns that file and unlinks
 * it when destroyed or move-assigned over, unless commit succeeded. commit syncs the data, renames
 * the file (or hard-links it where the no-replace rename is unsupported), then syncs the folder.
 * writeWholeFile runs the whole sequence for a byte string: create exclusively, write every byte,
 * close, commit.
 */
#include "convert/pending_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "formats/replacement_file.h"

namespace sondrel::convert {
namespace {

// Keeps the trailing slash so a name can simply be appended, e.g. "a/b.flac" gives "a/"; empty
// when the path has no folder part.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  // A leading dot, as in ".flac", is part of a hidden name, not an extension.
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  for (;;) {
    // The extension stays last, after the part that tells two apart.
    std::string unique;
    for (int i = 0; i < 8; ++i) unique += kDigits[random() & 15u];
    const std::string candidate =
        folder + formats::temporaryNameFor(hasExtension ? name.substr(0, dot) : name, unique + extension);
    struct stat st {};
    // Only a confirmed ENOENT frees a name; any other lstat failure draws a new candidate, and a
    // dangling link counts as taken because lstat checks the link itself.
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
}

PendingOutput::PendingOutput(std::string finalPath)
    : final_(std::move(finalPath)), temporary_(temporaryNameBeside(final_)) {}

PendingOutput::~PendingOutput() { removeTemporary(); }

PendingOutput::PendingOutput(PendingOutput&& other) noexcept
    : final_(std::move(other.final_)), temporary_(std::move(other.temporary_)), committed_(other.committed_) {
  // Clearing the moved-from name keeps its destructor from unlinking the file now owned here.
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
  // After a commit the temporary name no longer exists, so there is nothing to remove.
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
  // EINVAL with RENAME_NOREPLACE is taken to mean the file system lacks the flag.
  if (rc != 0 && !replace && errno == EINVAL) {
    // A file system without the no-replace rename: a hard link fails just as
    // atomically when the name exists.
    rc = ::link(temporary_.c_str(), final_.c_str());
    // The link leaves two names on one file; dropping the temporary one leaves only the final
    // name.
    if (rc == 0) ::unlink(temporary_.c_str());
  }
  if (rc != 0) {
    if (errno == EEXIST) return Commit::NameTaken;
    error = std::strerror(errno);
    return Commit::Failed;
  }
  committed_ = true;
  const std::string folder = folderOf(final_);
  // Makes the rename itself durable; a failure is ignored because the file already stands under
  // its final name.
  syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  return Commit::Done;
}

std::string writeWholeFile(const std::string& path, const std::string& bytes, bool replace) {
  PendingOutput pending(path);
  // O_EXCL refuses a name that appeared after it was chosen instead of writing into that file.
  const int fd = ::open(pending.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as a full disk; returning here lets pending remove the
    // partial file.
    if (n <= 0) {
      const std::string why = std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return why;
    }
    done += static_cast<size_t>(n);
  }
  // close can report a deferred write error, so it is checked before committing.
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
