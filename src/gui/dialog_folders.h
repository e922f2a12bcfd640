// Where the open and folder dialogs of the main window start: in the music
// folder the first time, then in the folder files were last added from. The
// folder is kept in the profile file (section "misc", key "lastaddfolder"),
// beside the settings, so that it outlives the program; the settings keep
// keys they do not know when they save.
#pragma once

#include <filesystem>
#include <string>

namespace sondrel::gui {

class DialogFolders {
 public:
  DialogFolders(std::filesystem::path profileFile, std::string musicFolder);

  // The folder a dialog opens in; one that has gone since gives way to the
  // music folder.
  std::string startFolder() const;
  // Files were added from `folder`: the dialogs start there from now on.
  void remember(const std::string& folder);

 private:
  std::filesystem::path profileFile_;
  std::string musicFolder_;
};

}  // namespace sondrel::gui
