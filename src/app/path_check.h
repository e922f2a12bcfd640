// Paths named on the command line that cannot be used are said so by name,
// before the session quietly skips them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sondrel::shell {
class FileList;
}

namespace sondrel::app {

struct CheckedPaths {
  std::vector<std::string> usable;
  bool anyUnusable = false;
};

// Writes "<path>: no such file" or "<path>: cannot be read" to `err` for
// each path that cannot be used, and keeps the others in their order.
CheckedPaths checkPaths(const std::vector<std::string>& paths, std::ostream& err);

// Writes "<path>: <reason>" to `err` for each file the list could not add (a
// file that exists but is not audio the program can decode); true when any.
bool reportRefusedFiles(const shell::FileList& list, std::ostream& err);

}  // namespace sondrel::app
