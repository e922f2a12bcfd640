// The one core object both programs build: it owns the engine, the file list
// with its cue sheet reader, the settings, the converter, the effects and the
// player, and
// knows the folders. The desktop program and sondrel-cli each build one and
// attach their front end (windows, or a terminal), so the two cannot drift
// apart in how the parts are wired.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/folders.h"
#include "session/front_end_relay.h"

namespace sondrel::audio {
class Engine;
}
namespace sondrel::settings {
class SettingsModel;
}
namespace sondrel::convert {
class Converter;
class TagTransfer;
}
namespace sondrel::shell {
class FileList;
class CueSheetReader;
}
namespace sondrel::playback {
class Player;
}
class QObject;

namespace sondrel::session {

class Session : private settings::SettingsHost {
 public:
  explicit Session(Folders folders = Folders::ofThisProgram());
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The front end that shows messages, status and progress, and hears about
  // settings changes; nullptr detaches. Whatever is attached must stay alive
  // until it is detached or the session ends.
  void attach(shell::UserPort* port, convert::ProgressView* progress, settings::SettingsHost* host = nullptr);

  const Folders& folders() const { return folders_; }
  audio::Engine& engine() { return *engine_; }
  shell::FileList& fileList() { return *list_; }
  settings::SettingsModel& settings() { return *settings_; }
  convert::Converter& converter() { return *converter_; }
  // File information, tag snapshots and the tag transfer after conversions.
  const convert::TagTransfer& tags() const { return *tags_; }
  playback::Player& player() { return *player_; }

  // Adds files as the list's "Add" does and folders with their subfolders,
  // as "Add Folder" does; relative paths are taken from the current folder.
  void addPaths(const std::vector<std::string>& paths);

 private:
  // The parts of a settings change that belong to the core; the rest goes to
  // the attached front end.
  bool loadSoundFont(const std::string& path) override;
  void outputFolderChanged(const std::string& folder) override;
  void skinChanged(const std::string& name, int hue) override;
  void information(const std::string& text) override;
  void settingChanged(const std::string& control) override;

  Folders folders_;
  UserPortRelay port_;
  ProgressRelay progress_;
  settings::SettingsHost* host_ = nullptr;
  std::unique_ptr<audio::Engine> engine_;
  std::unique_ptr<shell::FileList> list_;
  std::unique_ptr<shell::CueSheetReader> cueReader_;
  std::unique_ptr<settings::SettingsModel> settings_;
  std::unique_ptr<convert::Converter> converter_;
  std::unique_ptr<convert::TagTransfer> tags_;
  std::unique_ptr<playback::Player> player_;
  // Receives the player's end-of-row calls on the session's thread; goes
  // before the player, dropping any call still on its way.
  std::unique_ptr<QObject> dispatcher_;
};

}  // namespace sondrel::session
