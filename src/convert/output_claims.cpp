#include "convert/output_claims.h"

#include <sys/stat.h>

#include <cerrno>

namespace sondrel::convert {

void OutputClaims::protect(const std::string& path) {
  // Both the file a link leads to and the link itself: replacing either would
  // lose something the user handed us.
  if (const auto id = shell::identityOf(path)) protected_.insert(*id);
  if (const auto id = shell::entryIdentityOf(path)) protected_.insert(*id);
}

void OutputClaims::reset() {
  protected_.clear();
  claimed_.clear();
}

bool OutputClaims::isProtected(const std::string& path) const {
  for (const auto& id : {shell::identityOf(path), shell::entryIdentityOf(path)})
    if (id && protected_.count(*id)) return true;
  return false;
}

bool OutputClaims::taken(const std::string& path, bool overwrite) const {
  if (claimed_.count(path)) return true;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    // Nothing there; any other answer (no permission, a file where a folder
    // should be) leaves us unsure, and unsure means taken.
    return errno != ENOENT;
  }
  if (isProtected(path)) return true;
  // A link is replaced by the output, never followed; anything else that is
  // not a plain file is never replaced.
  if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) return true;
  return !overwrite;
}

}  // namespace sondrel::convert
