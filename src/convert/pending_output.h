// An output while it is being written. It lives under a hidden temporary name
// in its own folder, so that a file cut short (a kill, a full disk, an encoder
// that failed) never stands under a name that looks finished, and it takes its
// real name in one rename once it is complete. Destroyed before that, it
// removes whatever was written.
#pragma once

#include <string>

namespace sondrel::convert {

class PendingOutput {
 public:
  // Chooses the temporary name beside `finalPath`; nothing is created yet.
  explicit PendingOutput(std::string finalPath);
  ~PendingOutput();
  PendingOutput(PendingOutput&& other) noexcept;
  PendingOutput& operator=(PendingOutput&& other) noexcept;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Where the writer writes: the temporary name until committed, then the final one.
  const std::string& path() const { return committed_ ? final_ : temporary_; }
  const std::string& finalPath() const { return final_; }
  bool committed() const { return committed_; }
  // The name the file will take; only before it is committed.
  void retarget(std::string finalPath) { final_ = std::move(finalPath); }

  enum class Commit { Done, NameTaken, Failed };
  // Flushes the file to the disk and renames it to its final name, replacing
  // a file already there only when `replace`. On NameTaken (without `replace`,
  // something appeared at the name meanwhile) the file stays pending; on
  // Failed, `error` says why and the file stays pending too.
  Commit commit(bool replace, std::string& error);

 private:
  void removeTemporary() noexcept;

  std::string final_;
  std::string temporary_;
  bool committed_ = false;
};

// A temporary name beside `path` in the same folder, hidden, no longer than a
// file name may be, keeping the extension (encoders choose their container
// by it). Free at the moment it is made.
std::string temporaryNameBeside(const std::string& path);

// Writes `bytes` to `path` through a pending output: the old file (if any, and
// if `replace`) or the new one, never a mix. Empty on success, else the reason.
std::string writeWholeFile(const std::string& path, const std::string& bytes, bool replace = true);

}  // namespace sondrel::convert
