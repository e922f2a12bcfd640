#include "gui/dialog_folders.h"

#include "settings/ini_file.h"

namespace sondrel::gui {
namespace {
constexpr const char* kSection = "misc";
constexpr const char* kKey = "lastaddfolder";
}  // namespace

DialogFolders::DialogFolders(std::filesystem::path profileFile, std::string musicFolder)
    : profileFile_(std::move(profileFile)), musicFolder_(std::move(musicFolder)) {}

std::string DialogFolders::startFolder() const {
  const auto last = settings::IniFile::read(profileFile_).value(kSection, kKey);
  std::error_code ec;
  if (last && !last->empty() && std::filesystem::is_directory(*last, ec)) return *last;
  return musicFolder_;
}

void DialogFolders::remember(const std::string& folder) {
  if (folder.empty() || !settings::isCleanText(folder)) return;
  std::string problem;
  settings::IniFile profile = settings::IniFile::read(profileFile_, problem);
  // A file that is there but cannot be read is not replaced by one holding
  // only this key.
  if (!problem.empty()) return;
  if (profile.value(kSection, kKey) == folder) return;
  profile.set(kSection, kKey, folder);
  std::string error;
  // Remembering is a convenience: when the file cannot be written, the
  // dialogs start in the music folder next time, as they did the first time.
  profile.write(profileFile_, error);
}

}  // namespace sondrel::gui
