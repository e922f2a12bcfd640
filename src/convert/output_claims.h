// The rule that keeps a command from destroying what it should not: an output
// never takes the place of a file in the list (its audio or the cue sheet it
// came from, however the path is spelled), nor of a file the same command
// wrote or is about to write. Other existing files are replaced only when
// "Always overwrite" is ticked, and only plain files: a folder, a pipe or a
// device standing at a name is never written into.
#pragma once

#include <set>
#include <string>

#include "shell/file_identity.h"

namespace sondrel::convert {

class OutputClaims {
 public:
  // A file the command reads; no output may be it.
  void protect(const std::string& path);
  // Starts a new command: nothing protected, nothing claimed.
  void reset();

  // Whether an output may not be written at `path`.
  bool taken(const std::string& path, bool overwrite) const;
  // `path` is this command's from now on.
  void claim(const std::string& path) { claimed_.insert(path); }
  void release(const std::string& path) { claimed_.erase(path); }

 private:
  bool isProtected(const std::string& path) const;

  std::set<shell::FileIdentity> protected_;
  std::set<std::string> claimed_;
};

}  // namespace sondrel::convert
