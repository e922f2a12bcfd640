/*
 * Helpers for the conversion tests: a count of this process's children read from /proc, and a
 * sorted listing of a folder.
 */
#include "convert_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sondrel::test {

int childProcesses() {
  int count = 0;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state, ppid;
    // The name stands in parentheses and may hold blanks: read past it.
    std::string line;
    // Entries that are not processes, or processes gone before their stat is read, give no line
    // and are skipped.
    if (!std::getline(stat, line)) continue;
    // The state and then the parent id follow the last closing parenthesis; rfind is used because
    // the name may hold one itself.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    rest >> state >> ppid;
    if (ppid == parent) ++count;
  }
  return count;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sondrel::test
