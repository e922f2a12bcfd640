#include "session/folders.h"

#include <filesystem>

#include "shell/folders.h"

namespace sondrel::session {

Folders Folders::ofThisProgram() {
  // /proc/self/exe names the executable even when it was started through a
  // link or from another folder; both programs sit in the same folder.
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  Folders folders;
  folders.program = shell::AddSlash(ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string());
  folders.data = shell::documentsFolder() + "qorv/";
  folders.music = shell::musicFolder();
  return folders;
}

}  // namespace sondrel::session
