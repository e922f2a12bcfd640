#include "formats/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace sondrel::formats {
namespace {

constexpr std::string_view kMark = ".sondrel-";

std::string errorText(int error) { return std::strerror(error); }

std::string randomPart() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string text;
  for (int i = 0; i < 8; ++i) text += kHex[rd() % 16];
  return text;
}

bool writeFully(int fd, const char* data, size_t count, int64_t offset, int& error) {
  while (count > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, data, count) : ::pwrite(fd, data, count, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

// Extended attributes carry access control lists and notes of other programs
// (where a file was downloaded from); the new file gets what it can of them.
void copyExtendedAttributes(int from, int to) {
  const ssize_t listSize = flistxattr(from, nullptr, 0);
  if (listSize <= 0) return;
  std::vector<char> names(static_cast<size_t>(listSize));
  const ssize_t got = flistxattr(from, names.data(), names.size());
  if (got <= 0) return;
  for (size_t pos = 0; pos < static_cast<size_t>(got);) {
    const char* name = names.data() + pos;
    pos += std::strlen(name) + 1;
    const ssize_t valueSize = fgetxattr(from, name, nullptr, 0);
    if (valueSize < 0) continue;
    std::vector<char> value(static_cast<size_t>(valueSize));
    if (fgetxattr(from, name, value.data(), value.size()) == valueSize)
      fsetxattr(to, name, value.data(), value.size(), 0);
  }
}

}  // namespace

// Signals that end the program by default and that a person or the system
// sends to stop it; while they are held back, a name we gave a file is never
// left behind by them.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  // A signal that came meanwhile is delivered here.
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

std::string temporaryNameFor(std::string_view fileName, std::string_view unique) {
  const size_t room = NAME_MAX - 1 - kMark.size() - unique.size();
  size_t keep = std::min(fileName.size(), room);
  // Never half a UTF-8 character: step back over continuation bytes.
  while (keep > 0 && keep < fileName.size() && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80) --keep;
  std::string name = ".";
  name.append(fileName.substr(0, keep));
  name.append(kMark);
  name.append(unique);
  return name;
}

ReplacementFile::ReplacementFile(std::string target, int originalFd, struct stat original, int folderFd, int fd,
                                 std::string name)
    : target_(std::move(target)),
      originalFd_(originalFd),
      original_(original),
      folderFd_(folderFd),
      fd_(fd),
      name_(std::move(name)),
      buffer_(fd),
      out_(&buffer_) {}

std::unique_ptr<ReplacementFile> ReplacementFile::create(const std::string& path, std::string& why) {
  std::error_code ec;
  fs::path target = fs::u8path(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::canonical(target, ec);
  if (ec) {
    why = ec.message();
    return nullptr;
  }
  const int originalFd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (originalFd < 0 || fstat(originalFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = originalFd < 0 ? errorText(errno) : "not a regular file";
    if (originalFd >= 0) ::close(originalFd);
    return nullptr;
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    why = errorText(errno);
    ::close(originalFd);
    return nullptr;
  }
  // Without a name the new file cannot outlive the program, however it ends.
  int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  std::string name;
  std::unique_ptr<HeldSignals> held;
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    // A file system without unnamed files (FAT, some network shares): a
    // hidden name from the start, removed on every way out but a SIGKILL,
    // with SIGINT and SIGTERM waiting until it is gone.
    held = std::make_unique<HeldSignals>();
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
      name = temporaryNameFor(target.filename().string(), randomPart());
      fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    why = "cannot create a file in " + folder.string() + ": " + errorText(errno);
    ::close(folderFd);
    ::close(originalFd);
    return nullptr;
  }
  auto replacement =
      std::unique_ptr<ReplacementFile>(new ReplacementFile(target.string(), originalFd, st, folderFd, fd, name));
  replacement->heldWhileNamed_ = std::move(held);
  return replacement;
}

ReplacementFile::~ReplacementFile() {
  {
    HeldSignals held;
    if (!committed_ && !name_.empty()) unlinkat(folderFd_, name_.c_str(), 0);
    ::close(fd_);
  }
  ::close(folderFd_);
  ::close(originalFd_);
}

std::string ReplacementFile::writeError() const {
  return buffer_.error() ? errorText(buffer_.error()) : std::string{};
}

std::string ReplacementFile::pathForLibraries() const {
  if (!name_.empty()) return (fs::path(target_).parent_path() / name_).string();
  return "/proc/self/fd/" + std::to_string(fd_);
}

bool ReplacementFile::keepAttributes(std::string& why) {
  struct stat now {};
  if (fstat(fd_, &now) != 0) {
    why = errorText(errno);
    return false;
  }
  // Only the superuser gives a file away. A file of ours keeps its group
  // where we are a member of it, and takes our group where we are not.
  if ((now.st_uid != original_.st_uid || now.st_gid != original_.st_gid) &&
      fchown(fd_, original_.st_uid, original_.st_gid) != 0 && original_.st_uid != now.st_uid) {
    why = "it belongs to another user, whose ownership a rewrite cannot keep";
    return false;
  }
  copyExtendedAttributes(originalFd_, fd_);
  const mode_t mode = original_.st_mode & 07777;
  if (fchmod(fd_, mode) != 0 && !(fstat(fd_, &now) == 0 && (now.st_mode & 07777) == mode)) {
    why = errorText(errno);
    return false;
  }
  return true;
}

// Another program may have replaced or changed the file meanwhile: then our
// version, made from the old contents, must not overwrite its work.
bool ReplacementFile::originalUnchanged() const {
  struct stat now {};
  if (::stat(target_.c_str(), &now) != 0) return false;
  return now.st_dev == original_.st_dev && now.st_ino == original_.st_ino && now.st_size == original_.st_size &&
         now.st_mtim.tv_sec == original_.st_mtim.tv_sec && now.st_mtim.tv_nsec == original_.st_mtim.tv_nsec;
}

bool ReplacementFile::giveName(std::string& why) {
  if (!name_.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const std::string base = fs::path(target_).filename().string();
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string name = temporaryNameFor(base, randomPart());
    int rc = linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno == ENOENT) rc = linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      name_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) break;
  }
  why = errorText(errno);
  return false;
}

bool ReplacementFile::replaceByRename(std::string& why) {
  // The name exists only between these two calls, with the signals that
  // would stop us held back.
  HeldSignals held;
  if (!giveName(why)) return false;
  if (renameat(folderFd_, name_.c_str(), folderFd_, fs::path(target_).filename().c_str()) != 0) {
    why = errorText(errno);
    unlinkat(folderFd_, name_.c_str(), 0);
    name_.clear();
    return false;
  }
  committed_ = true;
  name_.clear();
  fsync(folderFd_);
  return true;
}

bool ReplacementFile::overwriteInPlace(std::string& why) {
  // Renaming would cut the other links off the new contents. The complete
  // copy keeps a name until the original holds the same bytes, so that a
  // program killed halfway leaves it to recover from.
  HeldSignals held;
  if (!giveName(why)) return false;
  fsync(folderFd_);
  int target = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (target < 0 && errno == EACCES && original_.st_uid == geteuid()) {
    // A read-only file of ours: writable only for as long as it takes to open.
    if (fchmod(originalFd_, (original_.st_mode & 07777) | S_IWUSR) == 0) {
      target = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
      fchmod(originalFd_, original_.st_mode & 07777);
    }
  }
  if (target < 0) {
    why = errorText(errno);
    return false;
  }
  struct stat copy {};
  int error = 0;
  bool ok = fstat(fd_, &copy) == 0;
  if (!ok) error = errno;
  // Room for a longer file first, so a full disk stops us before the original changes.
  if (ok && copy.st_size > original_.st_size) {
    const int rc = posix_fallocate(target, 0, copy.st_size);
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
      ok = false;
      error = rc;
    }
  }
  bool touched = false;
  std::vector<char> block(1 << 16);
  for (off_t pos = 0; ok && pos < copy.st_size;) {
    const ssize_t n = pread(fd_, block.data(), block.size(), pos);
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      ok = false;
      break;
    }
    touched = true;
    ok = writeFully(target, block.data(), static_cast<size_t>(n), pos, error);
    pos += n;
  }
  if (ok && ftruncate(target, copy.st_size) != 0) {
    error = errno;
    ok = false;
  }
  if (ok && fsync(target) != 0) {
    error = errno;
    ok = false;
  }
  ::close(target);
  if (!ok) {
    why = errorText(error);
    if (touched) {
      // The original is now partly new: the complete new version stays.
      why += "; the complete new version is kept as " + name_;
      committed_ = true;
    }
    return false;
  }
  committed_ = true;
  unlinkat(folderFd_, name_.c_str(), 0);
  name_.clear();
  fsync(folderFd_);
  return true;
}

bool ReplacementFile::commit(std::string& why) {
  out_.flush();
  if (!out_ || buffer_.error()) {
    why = errorText(buffer_.error() ? buffer_.error() : EIO);
    return false;
  }
  if (!originalUnchanged()) {
    why = "it was changed by another program meanwhile";
    return false;
  }
  // Overwritten in place, the original keeps its inode and with it all it has.
  const bool inPlace = original_.st_nlink > 1;
  if (!inPlace && !keepAttributes(why)) return false;
  if (fsync(fd_) != 0) {
    why = errorText(errno);
    return false;
  }
  return inPlace ? overwriteInPlace(why) : replaceByRename(why);
}

bool ReplacementFile::FdBuffer::writeAll(const char* data, size_t count) {
  if (error_) return false;
  return writeFully(fd_, data, count, -1, error_);
}

ReplacementFile::FdBuffer::int_type ReplacementFile::FdBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ReplacementFile::FdBuffer::sync() {
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  return pending == 0 || writeAll(buffer_, pending) ? 0 : -1;
}

std::streamsize ReplacementFile::FdBuffer::xsputn(const char* data, std::streamsize count) {
  if (count <= epptr() - pptr()) {
    std::memcpy(pptr(), data, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  if (sync() != 0 || !writeAll(data, static_cast<size_t>(count))) return 0;
  return count;
}

}  // namespace sondrel::formats
