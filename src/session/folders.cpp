#include "session/folders.h"

#include <filesystem>

#include "shell/folders.h"

namespace sondrel::session {
namespace {

namespace fs = std::filesystem;

// `beside` when it holds `marker`, else `installed` when that does, else `beside`.
std::string folderHolding(const fs::path& beside, const fs::path& installed, const char* marker) {
  std::error_code ec;
  if (fs::exists(beside / marker, ec)) return shell::AddSlash(beside.string());
  if (fs::exists(installed / marker, ec)) return shell::AddSlash(installed.lexically_normal().string());
  return shell::AddSlash(beside.string());
}

}  // namespace

Folders Folders::ofProgramIn(const std::string& programFolder) {
  const fs::path program = fs::path(programFolder).lexically_normal();
  Folders folders;
  folders.program = shell::AddSlash(programFolder);
  folders.encoders = folderHolding(program, program / SONDREL_INSTALLED_ENCODER_FOLDER, "bin");
  folders.shared = folderHolding(program, program / SONDREL_INSTALLED_DATA_FOLDER, "skin");
  return folders;
}

Folders Folders::ofThisProgram() {
  // /proc/self/exe names the executable even when it was started through a
  // link or from another folder; both programs sit in the same folder.
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  Folders folders =
      ofProgramIn(ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string());
  folders.data = shell::documentsFolder() + "qorv/";
  folders.music = shell::musicFolder();
  return folders;
}

}  // namespace sondrel::session
