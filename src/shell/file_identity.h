// Which file a path reaches. Two spellings of one file (a symbolic link, a
// hard link, "a/../b", a folder reached through a link) have one identity:
// the device and inode number of the file itself.
#pragma once

#include <sys/types.h>

#include <compare>
#include <optional>
#include <string>

namespace sondrel::shell {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file `path` reaches, following symbolic links; nothing
// when no file is there (or it cannot be looked at).
std::optional<FileIdentity> identityOf(const std::string& path);

// The identity of the entry itself: a symbolic link's own, not its target's.
std::optional<FileIdentity> entryIdentityOf(const std::string& path);

}  // namespace sondrel::shell
