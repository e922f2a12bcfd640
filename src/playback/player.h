// The player: one row of the file list at a time through the output, with
// pause, stop, seeking by a pixel of the position bar, the end action of the
// play mode, the effects of the settings applied live, and the samples being
// heard for the spectrum. It runs without a display: the window and
// sondrel-cli drive the same object.
//
// Threads: the output pulls blocks on its own thread; everything else is
// called on the thread that owns the player (the user-interface thread). The
// end of a file is met inside a pull and handed over through the poster, so
// the end action runs on the owning thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/output.h"
#include "playback/spectrum_data.h"
#include "playback/stream_effects.h"

namespace sondrel::audio {
class Engine;
class Stream;
}
namespace sondrel::settings {
class SettingsModel;
}
namespace sondrel::shell {
class FileList;
class UserPort;
}

namespace sondrel::playback {

enum class PlayState { Stopped, Playing, Paused };

// Items of the setting playmodecom.
enum PlayMode { kJustStop = 0, kReplay = 1, kPlayNext = 2 };

class Player {
 public:
  // Carries a call over to the owning thread; called on the output's thread.
  // Without one, calls wait until the owner runs runPending().
  using Poster = std::function<void(std::function<void()>)>;

  Player(const audio::Engine& engine, shell::FileList& list, const settings::SettingsModel& settings,
         shell::UserPort& port);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The effects each stream gets; none until set.
  void setEffects(StreamEffectsFactory factory);
  // Where the samples go; the engine's output (device or silent) by default.
  void setOutputFactory(audio::OutputFactory factory);
  // An empty poster goes back to waiting for runPending().
  void setPoster(Poster post);
  // Runs the calls that wait for the owning thread (when no poster is set).
  void runPending();
  // Replaces the end action of the play mode (sondrel-cli plays its rows once).
  void setEndHandler(std::function<void()> handler);
  // Told after every change a front end shows: a row starts, playback stops,
  // pauses or resumes, the play mode moves on.
  void setListener(std::function<void()> listener);

  // Stops whatever plays and plays the row from its start (a cue track from
  // the track's start). False, with a message, when it cannot.
  bool PlayItem(int row);
  void StopPlayback();
  // Pauses or resumes; nothing while no stream exists.
  void TogglePause();
  // The row after the one played, wrapping to the first; it becomes the only
  // selected row.
  void PlayNext();
  // The row before the one played, wrapping to the last; it becomes the only
  // selected row.
  void PlayPrevious();
  // A press on the position bar at column x: moves a playing stream there.
  // A paused or stopped one is not moved.
  void seekToPixel(int x);
  // What the play mode does at the end of the row.
  void endAction();

  // Width of the position bar, for the rows played from now on.
  void setBarWidth(int pixels);
  int barWidth() const { return barWidth_; }

  bool exists() const;
  PlayState state() const { return state_; }
  int PlayIndex() const { return playIndex_; }
  bool IsCueTrack() const { return isCueTrack_; }
  // Stream bytes one pixel of the bar stands for; 0 while nothing plays.
  int64_t BytesPerPixel() const { return bytesPerPixel_; }
  // Position in bytes from the start of the row (of the track, for a cue track).
  int64_t position() const;
  // The row's length in bytes (the track's, for a cue track); 0 when unknown.
  int64_t lengthBytes() const { return trackEnd_ > 0 ? trackEnd_ - trackStart_ : streamLength_; }
  double bytesToSeconds(int64_t bytes) const;
  // Column of the play cursor.
  int cursorPixel() const;
  // Magnitudes of the last 1024 samples heard (channels averaged).
  FftMagnitudes fftData();

  // A setting took a new value: effects follow it while a row plays.
  void settingChanged(const std::string& control);

 private:
  void pull(uint8_t* out, size_t bytes);
  void keepForSpectrum(const uint8_t* data, size_t bytes);
  void notify();
  // Plays `row` as the only selected row (the play mode's next, Previous, Next).
  void playRow(int row);

  const audio::Engine& engine_;
  shell::FileList& list_;
  const settings::SettingsModel& settings_;
  shell::UserPort& port_;
  audio::OutputFactory outputFactory_;
  Poster post_;
  std::function<void()> endHandler_;
  std::function<void()> listener_;
  StreamEffectsFactory effectsFactory_;
  std::mutex pendingMutex_;
  std::vector<std::function<void()>> pending_;

  // Guards what the output's thread touches: the stream, its effects, the
  // end state and the samples kept for the spectrum.
  mutable std::mutex mutex_;
  std::unique_ptr<audio::Stream> stream_;
  std::unique_ptr<StreamEffects> effects_;
  bool ended_ = false;       // the row's last samples have gone out
  bool endPosted_ = false;   // and its end has been handed over
  uint64_t generation_ = 0;  // which stream a posted end belongs to
  FftSamples heard_{};
  size_t heardAt_ = 0;

  // Only the output: it stops pulling when it goes, so it goes first.
  std::unique_ptr<audio::Output> output_;

  PlayState state_ = PlayState::Stopped;
  int playIndex_ = -1;
  bool isCueTrack_ = false;
  int64_t trackStart_ = 0;
  int64_t trackEnd_ = 0;  // 0: the row ends where its file ends
  int64_t streamLength_ = 0;
  int64_t bytesPerPixel_ = 0;
  int barWidth_ = 661;
  SpectrumAnalyser analyser_;
};

}  // namespace sondrel::playback
