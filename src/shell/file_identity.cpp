/*
 * Reads a path's device and inode number with stat, which follows symbolic links, or with lstat,
 * which reports the link itself; a failed call gives nothing.
 */
#include "shell/file_identity.h"

#include <sys/stat.h>

namespace sondrel::shell {

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> entryIdentityOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace sondrel::shell
