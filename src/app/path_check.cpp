/*
 * Checks each command-line path against the file system before the session sees it, and writes one
 * line to `err` for each refused path; reportRefusedFiles then does the same for files the list
 * itself turned down.
 */
#include "app/path_check.h"

#include <filesystem>

#include <unistd.h>

#include "shell/file_list.h"

namespace sondrel::app {

CheckedPaths checkPaths(const std::vector<std::string>& paths, std::ostream& err) {
  CheckedPaths checked;
  for (const auto& path : paths) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    const char* problem = nullptr;
    // status() is called with an error code, so a path whose status cannot be read counts as not
    // existing and is reported as "no such file".
    if (!std::filesystem::exists(status)) problem = "no such file";
    // A folder is only of use when its entries can be listed and opened.
    else if (access(path.c_str(), std::filesystem::is_directory(status) ? R_OK | X_OK : R_OK) != 0)
      problem = "cannot be read";
    if (problem) {
      err << path << ": " << problem << '\n';
      checked.anyUnusable = true;
    } else {
      checked.usable.push_back(path);
    }
  }
  return checked;
}

bool reportRefusedFiles(const shell::FileList& list, std::ostream& err) {
  for (const auto& refused : list.refusedFiles()) err << refused.path << ": " << refused.reason << '\n';
  return !list.refusedFiles().empty();
}

}  // namespace sondrel::app
