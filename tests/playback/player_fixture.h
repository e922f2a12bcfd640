// A player on a file list and settings of its own, with the session's
// effects, whose output is a capture
// the test pumps block by block as a device would, and whose end-of-row calls
// wait until the test runs them, as the window's event loop would.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/capture_output.h"
#include "audio/engine.h"
#include "playback/player.h"
#include "session/playback_effects.h"
#include "settings/settings_host.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"
#include "support/image_track.h"
#include "support/recording_port.h"
#include "support/test_support.h"

namespace sondrel::test {

inline std::vector<int16_t> asSamples(const std::vector<uint8_t>& bytes, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, bytes.size());
  std::vector<int16_t> out(to > from ? (to - from) / 2 : 0);
  if (!out.empty()) std::memcpy(out.data(), bytes.data() + from, out.size() * 2);
  return out;
}

inline double rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t v : samples) sum += static_cast<double>(v) * v;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Hands setting changes to the player, as the session does.
class ForwardingHost : public settings::SettingsHost {
 public:
  explicit ForwardingHost(playback::Player& player) : player_(player) {}
  bool loadSoundFont(const std::string&) override { return true; }
  void outputFolderChanged(const std::string&) override {}
  void skinChanged(const std::string&, int) override {}
  void information(const std::string&) override {}
  void settingChanged(const std::string& control) override { player_.settingChanged(control); }

 private:
  playback::Player& player_;
};

struct PlayerFixture : ::testing::Test {
  static constexpr size_t kBlock = 1024;  // frames per pump, as the device asks

  TempDir dir;
  audio::Engine engine;
  RecordingPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{dir.path() / "qorv", dir.path().string() + "/"};
  audio::CaptureOutput device;
  playback::Player player{engine, list, settings, port};
  ForwardingHost host{player};

  PlayerFixture() {
    settings.setHost(&host);
    player.setOutputFactory(device.factory());
    player.setEffects(session::playbackEffects(settings));
    // Heard as decoded unless a test asks for an effect.
    settings.setCheck("cnorm", false);
    settings.setList("playmodecom", playback::kJustStop);
  }

  ~PlayerFixture() override { settings.setHost(nullptr); }

  int addFile(const std::string& path) {
    list.addFile(path);
    return list.rowCount() - 1;
  }

  // A row for one track of the disc image: `start` and `length` in seconds.
  int addImageTrack(int start, int length) { return test::addImageTrack(list, start, length); }

  // One device block, then whatever was handed over to this thread.
  void pumpBlock() {
    device.pump(kBlock);
    player.runPending();
  }
  // Pumps until the output closes or `blocks` have gone by.
  void pumpUntilClosed(int blocks = 100000) {
    for (int i = 0; i < blocks && device.isOpen(); ++i) pumpBlock();
  }
  size_t frameBytes() const {
    return static_cast<size_t>(device.layout().channels) * static_cast<size_t>(audio::bytesPerSample(device.layout().format));
  }
};

}  // namespace sondrel::test
