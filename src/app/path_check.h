// Paths named on the command line that cannot be used are said so by name,
// before the session quietly skips them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sondrel::app {

struct CheckedPaths {
  std::vector<std::string> usable;
  bool anyUnusable = false;
};

// Writes "<path>: no such file" or "<path>: cannot be read" to `err` for
// each path that cannot be used, and keeps the others in their order.
CheckedPaths checkPaths(const std::vector<std::string>& paths, std::ostream& err);

}  // namespace sondrel::app
