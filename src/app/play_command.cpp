#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/commands.h"
#include "app/path_check.h"
#include "app/setting_overrides.h"
#include "app/stop_signals.h"
#include "app/terminal.h"
#include "audio/engine.h"
#include "playback/player.h"
#include "session/session.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"

namespace sondrel::app {
namespace {

// "hh:nn:ss", as the position bar writes it.
std::string clockText(double seconds) {
  const auto s = static_cast<long>(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

}  // namespace

// Plays the rows one after another through the same player as the window,
// with the effects of the settings, and shows the position; Ctrl-C stops.
int playCommand(const CommandLine& line) {
  // Ctrl-C, SIGTERM and a closed terminal stop the playing: taken here,
  // before any thread starts, they reach only the watch the loop below asks.
  StopSignals signals;

  TerminalPort port;
  session::Session session;
  session.attach(&port, nullptr);
  session.settings().load();
  if (const auto problem = applySettingOverrides(session.settings(), line.values("set")))
    return usageError(*problem, &line.command());
  const CheckedPaths paths = checkPaths(line.operands(), std::cerr);
  if (session.engine().initOutput() != audio::OutputState::Device)
    std::cerr << "No sound device: playing silently\n";
  session.addPaths(paths.usable);
  const bool anyRefused = reportRefusedFiles(session.fileList(), std::cerr);
  auto& player = session.player();
  bool rowEnded = false;
  player.setEndHandler([&rowEnded] { rowEnded = true; });
  const bool showPosition = stderrIsTerminal();
  const auto& list = session.fileList();
  int failures = 0;
  for (int row = 0; row < list.rowCount(); ++row) {
    rowEnded = false;
    if (!player.PlayItem(row)) {
      ++failures;
      continue;
    }
    std::cout << list.row(row).caption << std::endl;
    const std::string length = clockText(player.bytesToSeconds(player.lengthBytes()));
    while (!rowEnded) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (signals.received()) {
        player.StopPlayback();
        if (showPosition) std::cerr << '\n';
        return signals.exitCode();
      }
      player.runPending();
      if (showPosition)
        std::cerr << "\r" << clockText(player.bytesToSeconds(player.position())) << " / " << length << std::flush;
    }
    if (showPosition) std::cerr << '\n';
  }
  player.StopPlayback();
  return list.rowCount() > 0 && failures == 0 && !paths.anyUnusable && !anyRefused ? 0 : 1;
}

}  // namespace sondrel::app
