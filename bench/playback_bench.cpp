// Times the player: from Play to the first block handed to the device, a
// seek to the next block, and the CPU time of playing with every effect and
// the spectrum on through the engine's own output (the script picks SDL's
// disk driver), as a share of one core.
// Usage: bench_playback start FILE [TRACK_START TRACK_LENGTH]
//        bench_playback seek FILE
//        bench_playback cpu FILE SECONDS
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_output.h"
#include "audio/engine.h"
#include "playback/player.h"
#include "playback/spectrum_bands.h"
#include "session/playback_effects.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"
#include "shell/user_port.h"

using namespace sondrel;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time in milliseconds since start, measured on the steady clock so clock changes cannot skew
// it.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User plus system CPU time of the whole process, so the player's and output's threads count too.
// Seconds and microseconds are summed separately before they are combined.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes a copy so the caller's order is kept; with the seven samples taken here, index 3 is the
// middle one.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Members are built in declaration order, so the folder exists before settings uses it, and
// engine, list, settings and port exist before the player that refers to them.
struct Bench {
  // The process id in the folder name keeps parallel runs from sharing a settings folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench_playback_" + std::to_string(getpid()));
  audio::Engine engine;
  shell::SilentPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{folder, folder.string() + "/"};
  playback::Player player{engine, list, settings, port};
  Bench() { player.setEffects(session::playbackEffects(settings)); }
  ~Bench() { std::filesystem::remove_all(folder); }

  // Returns the row to play: 0 for the file itself, or 1 when a track length is given, for an
  // extra cue-track row cut from the same file. Exits the process if the file adds no row.
  int addRow(const std::string& path, int trackStart, int trackLength) {
    list.addFile(path);
    if (list.rowCount() == 0) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      std::exit(1);
    }
    if (trackLength <= 0) return 0;
    shell::FileRow row;
    row.caption = "track";
    // Copies row 0's item so the track row keeps its file and decoder and only changes kind and
    // bounds.
    row.item = std::make_unique<shell::TAudioItem>(*list.row(0).item);
    row.item->rowKind = shell::RowKind::CueTrack;
    row.item->trackStart = trackStart;
    row.item->trackLength = trackLength;
    list.appendRow(std::move(row));
    return 1;
  }
};

// Each of seven runs times Play up to the first nonzero pump of the capture device. The run then
// stops and clears what was heard, so the next run starts from nothing.
int startCommand(const std::string& path, int trackStart, int trackLength) {
  Bench b;
  audio::CaptureOutput device;
  b.player.setOutputFactory(device.factory());
  const int row = b.addRow(path, trackStart, trackLength);
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    if (!b.player.PlayItem(row) || device.pump(1024) == 0) return 1;
    times.push_back(msSince(start));
    b.player.StopPlayback();
    device.clearHeard();
  }
  std::printf("play_to_first_block_ms median %.2f worst %.2f\n", median(times), *std::max_element(times.begin(), times.end()));
  return 0;
}

int seekCommand(const std::string& path) {
  Bench b;
  audio::CaptureOutput device;
  b.player.setOutputFactory(device.factory());
  // With the bar 661 pixels wide, every position in the list below lies on it; the order jumps
  // back and forth across the file.
  b.player.setBarWidth(661);
  if (!b.player.PlayItem(b.addRow(path, 0, 0))) return 1;
  // One block is pumped before timing so the seeks exclude the start of playback.
  device.pump(1024);
  std::vector<double> times;
  for (int x : {500, 30, 620, 200, 400, 10, 650, 330, 90, 560}) {
    const auto start = Clock::now();
    b.player.seekToPixel(x);
    if (device.pump(1024) == 0) return 1;
    times.push_back(msSince(start));
  }
  std::printf("seek_to_next_block_ms median %.2f worst %.2f\n", median(times), *std::max_element(times.begin(), times.end()));
  return 0;
}

int cpuCommand(const std::string& path, int seconds) {
  Bench b;
  if (b.engine.initOutput() != audio::OutputState::Device) {
    std::fprintf(stderr, "no output device (set SDL_AUDIODRIVER=disk)\n");
    return 1;
  }
  // Every effect on.
  b.settings.setCheck("cnorm", true);
  b.settings.setCheck("clowpass", true);
  b.settings.setCheck("chighpass", true);
  b.settings.setCheck("cbandpass", true);
  b.settings.setCheck("ceq", true);
  b.settings.setList("equcom", 14);  // "Rock"
  b.settings.setSlider("bargain", -3);
  b.settings.setList("playmodecom", playback::kReplay);
  const int row = b.addRow(path, 0, 0);
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  if (!b.player.PlayItem(row)) return 1;
  playback::SpectrumBands bands;
  // The window's tick: the spectrum every 33 ms.
  auto next = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    bands.update(b.player.fftData());
    b.player.runPending();
    next += std::chrono::milliseconds(33);
    std::this_thread::sleep_until(next);
  }
  b.player.StopPlayback();
  // Wall time runs from before PlayItem, like the CPU sample. For example, 3 CPU seconds over 60 s
  // prints 5.00 % of one core.
  const double cpu = cpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("cpu_seconds %.3f over %.1f s: %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
  return 0;
}

}  // namespace

// start needs at least FILE; the track bounds are used only when both are given. atoi turns a
// non-number into 0, so "cpu FILE x" plays for no time.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "start")
    return startCommand(args[1], args.size() >= 4 ? std::atoi(args[2].c_str()) : 0,
                        args.size() >= 4 ? std::atoi(args[3].c_str()) : 0);
  if (args.size() == 2 && args[0] == "seek") return seekCommand(args[1]);
  if (args.size() == 3 && args[0] == "cpu") return cpuCommand(args[1], std::atoi(args[2].c_str()));
  std::fprintf(stderr, "usage: bench_playback start FILE [TRACK_START TRACK_LENGTH] | seek FILE | cpu FILE SECONDS\n");
  return 2;
}
