// The new version of a user's file while it is being made: a file beside the
// original that has no name until the moment it takes the original's place,
// so that the original stays whole until then, and nothing is left behind
// when the program is stopped before.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace sondrel::formats {

class HeldSignals;

// The hidden name a new version of `fileName` has for the moment it is put in
// place: within the 255 bytes a name may have, the original name cut at a
// character boundary when it is too long. `unique` tells apart two at once.
std::string temporaryNameFor(std::string_view fileName, std::string_view unique);

class ReplacementFile {
 public:
  // An empty new file beside `path` (a symbolic link is followed: the file it
  // points to is replaced). Nothing, with the reason in `why`, when the file
  // is not a regular file or its folder takes no new file.
  static std::unique_ptr<ReplacementFile> create(const std::string& path, std::string& why);
  // Without commit(): the new file is thrown away, the original untouched.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The file that will be replaced, symbolic links resolved.
  const std::string& target() const { return target_; }
  // Where the new contents are written.
  std::ostream& out() { return out_; }
  // Why writing to out() failed; empty while it did not.
  std::string writeError() const;
  // A path through which a library that opens files by name reaches the new
  // file (after out() has been flushed).
  std::string pathForLibraries() const;

  // Makes the new file complete and durable with the original's owner, group
  // and permissions, then puts it in the original's place in one step. A file
  // with other hard links is instead overwritten in place from the complete
  // copy, which is removed afterwards. False, with the reason in `why` and the
  // original as it was, when any of it fails.
  bool commit(std::string& why);

 private:
  class FdBuffer : public std::streambuf {
   public:
    explicit FdBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

   protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

   private:
    bool writeAll(const char* data, size_t count);
    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
  };

  ReplacementFile(std::string target, int originalFd, struct stat original, int folderFd, int fd, std::string name);
  bool keepAttributes(std::string& why);
  bool originalUnchanged() const;
  bool giveName(std::string& why);
  bool replaceByRename(std::string& why);
  bool overwriteInPlace(std::string& why);

  std::string target_;
  int originalFd_;
  struct stat original_;
  int folderFd_;
  int fd_;
  std::string name_;  // the new file's name in the folder, empty while it has none
  bool committed_ = false;
  std::unique_ptr<HeldSignals> heldWhileNamed_;
  FdBuffer buffer_;
  std::ostream out_;
};

}  // namespace sondrel::formats
