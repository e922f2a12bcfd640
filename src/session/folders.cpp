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

Folders::Folders(std::string programFolder, std::string dataFolder, std::string musicFolder)
    : program(shell::AddSlash(programFolder)), data(std::move(dataFolder)), music(std::move(musicFolder)) {
  const fs::path beside = fs::path(programFolder).lexically_normal();
  encoders = folderHolding(beside, beside / SONDREL_INSTALLED_ENCODER_FOLDER, "bin");
  shared = folderHolding(beside, beside / SONDREL_INSTALLED_DATA_FOLDER, "skin");
}

Folders Folders::ofThisProgram() {
  // /proc/self/exe names the executable even when it was started through a
  // link or from another folder; both programs sit in the same folder.
  std::error_code ec;
  const auto exe = fs::canonical("/proc/self/exe", ec);
  return Folders(ec ? fs::current_path(ec).string() : exe.parent_path().string(),
                 shell::documentsFolder() + "qorv/", shell::musicFolder());
}

}  // namespace sondrel::session
