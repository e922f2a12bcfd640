/*
 * Takes an exclusive advisory flock on a file so that tag writes do not overlap, retrying every 10
 * ms until `patience` runs out. Once a lock is held, it checks that the descriptor still names the
 * file at the path; if another writer put a new file there meanwhile, it reopens the path and
 * locks that file instead. The lock object owns the descriptor and closes it on destruction, which
 * drops the lock; moves hand the descriptor over.
 */
#include "formats/tag_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace sondrel::formats {
namespace {

// True when the descriptor and the path name the same device and inode; false when either stat
// fails.
bool sameFile(int fd, const std::string& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

std::optional<TagFileLock> TagFileLock::acquire(const std::string& path, std::string& why,
                                                std::chrono::milliseconds patience) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (true) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return std::nullopt;
    }
    int rc;
    // Only EWOULDBLOCK is retried, and only before the deadline; any other error leaves the loop
    // at once.
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A lock still held at the deadline, or an interrupted call, ends the attempt; other errors
    // fall through to the no-lock case below.
    if (rc != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
      ::close(fd);
      why = "another program is writing its tags";
      return std::nullopt;
    }
    // A file system without locks still takes the write.
    if (rc != 0 || sameFile(fd, path)) return TagFileLock(path, fd);
    // The writer we waited for put a new file in place: lock that one.
    ::close(fd);
    if (std::chrono::steady_clock::now() >= giveUp) {
      why = "another program keeps replacing it";
      return std::nullopt;
    }
  }
}

TagFileLock::~TagFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

// The moved-from object gets -1, so its destructor closes nothing.
TagFileLock::TagFileLock(TagFileLock&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

TagFileLock& TagFileLock::operator=(TagFileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace sondrel::formats
