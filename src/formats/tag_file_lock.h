// Two programs (or two windows) writing tags into one file at once would each
// rebuild the file from what they read before the other wrote, and one change
// would be lost. Every tag write holds this advisory lock on the file from
// its first read to its last write.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sondrel::formats {

class TagFileLock {
 public:
  // Waits while another writer holds the file, up to `patience`. Nothing, with
  // the reason in `why`, when the file cannot be opened or stays locked.
  static std::optional<TagFileLock> acquire(const std::string& path, std::string& why,
                                            std::chrono::milliseconds patience = std::chrono::seconds(10));
  ~TagFileLock();
  TagFileLock(TagFileLock&& other) noexcept;
  TagFileLock& operator=(TagFileLock&& other) noexcept;
  TagFileLock(const TagFileLock&) = delete;
  TagFileLock& operator=(const TagFileLock&) = delete;

  // The locked file as the caller named it.
  const std::string& path() const { return path_; }

 private:
  TagFileLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
};

}  // namespace sondrel::formats
