#include "playback/player.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "audio/engine.h"
#include "audio/stream.h"
#include "settings/settings_model.h"
#include "shell/decoders.h"
#include "shell/file_list.h"
#include "shell/user_port.h"

namespace sondrel::playback {
namespace {

float sampleAt(const uint8_t* data, size_t index, audio::SampleFormat format) {
  switch (format) {
    case audio::SampleFormat::U8: return (static_cast<int>(data[index]) - 128) / 128.0f;
    case audio::SampleFormat::S16: {
      int16_t v;
      std::memcpy(&v, data + index * 2, 2);
      return v / 32768.0f;
    }
    case audio::SampleFormat::F32: {
      float v;
      std::memcpy(&v, data + index * 4, 4);
      return v;
    }
  }
  return 0.0f;
}

}  // namespace

Player::Player(const audio::Engine& engine, shell::FileList& list, const settings::SettingsModel& settings,
               shell::UserPort& port)
    : engine_(engine), list_(list), settings_(settings), port_(port) {
  outputFactory_ = [&engine](const audio::DeviceLayout& layout, audio::OutputPull pull) {
    return engine.openOutput(layout, std::move(pull));
  };
  // Until a front end hands calls over itself, they wait for runPending().
  setPoster(nullptr);
}

void Player::runPending() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(pendingMutex_);
    calls.swap(pending_);
  }
  for (auto& call : calls) call();
}

Player::~Player() { output_.reset(); }

void Player::setOutputFactory(audio::OutputFactory factory) { outputFactory_ = std::move(factory); }
void Player::setPoster(Poster post) {
  if (post) {
    post_ = std::move(post);
    return;
  }
  post_ = [this](std::function<void()> call) {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(call));
  };
}
void Player::setEndHandler(std::function<void()> handler) { endHandler_ = std::move(handler); }
void Player::setListener(std::function<void()> listener) { listener_ = std::move(listener); }

void Player::notify() {
  if (listener_) listener_();
}

bool Player::exists() const {
  std::lock_guard lock(mutex_);
  return stream_ != nullptr;
}

bool Player::PlayItem(int row) {
  if (row < 0 || row >= list_.rowCount() || !list_.row(row).item) return false;
  const shell::FileRow& listRow = list_.row(row);
  const shell::TAudioItem& item = *listRow.item;
  std::error_code ec;
  if (!std::filesystem::exists(item.fileName, ec)) {
    port_.showError("Not Find " + item.fileName);
    return false;
  }
  playIndex_ = row;
  if (exists()) StopPlayback();

  shell::TrackLimits limits;
  auto stream = shell::openRowStream(engine_, item, shell::OpenPurpose::Playback, &limits);
  if (!stream) {
    port_.showError("Error creating stream!");
    notify();
    return false;
  }
  isCueTrack_ = item.rowKind == shell::RowKind::CueTrack;
  trackStart_ = isCueTrack_ ? limits.start : 0;
  trackEnd_ = isCueTrack_ ? std::max(limits.end, limits.start) : 0;
  streamLength_ = std::max<int64_t>(stream->length(), 0);
  const int width = std::max(barWidth_, 1);
  bytesPerPixel_ = lengthBytes() / width;
  // A row shorter than 0.02 s per pixel fills only the left part of the bar.
  bytesPerPixel_ = std::max({bytesPerPixel_, stream->secondsToBytes(0.02), int64_t{1}});

  const audio::DeviceLayout layout{stream->rate(), stream->channels(), stream->format(), 1024};
  {
    std::lock_guard lock(mutex_);
    effects_ = effectsFactory_ ? effectsFactory_(*stream) : nullptr;
    stream_ = std::move(stream);
    ended_ = false;
    endPosted_ = false;
    heard_.fill(0.0f);
    ++generation_;
  }
  port_.setStatus(0, listRow.caption);
  // Effects go on before the first block is pulled, so that it carries them.
  bool effectsAttached = true;
  {
    std::lock_guard lock(mutex_);
    if (effects_) effectsAttached = effects_->attachAll(*stream_);
  }
  if (!effectsAttached) port_.showError("Cannot set dsp!");

  output_ = outputFactory_(layout, [this](uint8_t* out, size_t bytes) { pull(out, bytes); });
  if (!output_ || !output_->start()) {
    port_.showError("Error playing stream!");
    // The row goes on silently, so the bar, the spectrum and the play mode
    // still behave.
    output_ = audio::openSilentOutput(layout, [this](uint8_t* out, size_t bytes) { pull(out, bytes); });
    if (output_) output_->start();
  }
  state_ = PlayState::Playing;
  notify();
  return true;
}

void Player::StopPlayback() {
  output_.reset();
  {
    std::lock_guard lock(mutex_);
    effects_.reset();
    stream_.reset();
    ended_ = false;
    endPosted_ = false;
    ++generation_;
  }
  state_ = PlayState::Stopped;
  bytesPerPixel_ = 0;
  notify();
}

void Player::TogglePause() {
  if (!output_ || !exists()) return;
  if (state_ == PlayState::Paused) {
    output_->start();
    state_ = PlayState::Playing;
  } else {
    output_->pause();
    state_ = PlayState::Paused;
  }
  notify();
}

void Player::PlayNext() {
  const int rows = list_.rowCount();
  if (rows == 0) return;
  playRow(playIndex_ >= rows - 1 ? 0 : playIndex_ + 1);
}

void Player::PlayPrevious() {
  const int rows = list_.rowCount();
  if (rows == 0) return;
  // Before any row played (or after the played one went), the last row.
  playRow(playIndex_ <= 0 || playIndex_ >= rows ? rows - 1 : playIndex_ - 1);
}

void Player::playRow(int row) {
  playIndex_ = row;
  for (int i = 0; i < list_.rowCount(); ++i) list_.setSelected(i, false);
  list_.setFocused(-1);
  list_.setSelected(playIndex_, true);
  PlayItem(playIndex_);
  notify();
}

void Player::seekToPixel(int x) {
  if (state_ != PlayState::Playing) return;
  std::lock_guard lock(mutex_);
  if (!stream_) return;
  int64_t target = trackStart_ + std::max(x, 0) * bytesPerPixel_;
  // A press right of a cue track's end would run on into the next track.
  if (trackEnd_ > 0) target = std::min(target, trackEnd_);
  stream_->setPosition(target);
  ended_ = false;
  endPosted_ = false;
}

void Player::endAction() {
  if (endHandler_) {
    endHandler_();
    return;
  }
  switch (settings_.list("playmodecom")) {
    case kReplay: {
      // Again from the row's own start: for a cue track, the track's start,
      // not the start of the image (which would play the tracks before it).
      std::lock_guard lock(mutex_);
      if (!stream_) return;
      stream_->setPosition(trackStart_);
      ended_ = false;
      endPosted_ = false;
      break;
    }
    case kPlayNext: PlayNext(); break;
    default: StopPlayback(); break;
  }
}

void Player::pull(uint8_t* out, size_t bytes) {
  std::unique_lock lock(mutex_);
  size_t filled = 0;
  bool endNow = false;
  if (stream_ && !ended_) {
    while (filled < bytes) {
      size_t want = bytes - filled;
      if (trackEnd_ > 0) {
        // The player stops at the track's end itself: nothing of the next
        // track is heard, whatever the end action does after.
        const int64_t left = trackEnd_ - stream_->position();
        if (left <= 0) break;
        want = std::min(want, static_cast<size_t>(left));
      }
      const size_t got = stream_->read(out + filled, want);
      if (got == 0) break;
      filled += got;
    }
    if (filled < bytes) ended_ = true;
  } else if (stream_ && !endPosted_) {
    // The end is told one block after the last samples went out, so that
    // they are on their way to the speaker (or the file) before a stop
    // closes the device.
    endNow = endPosted_ = true;
  }
  const uint8_t silence = stream_ && stream_->format() == audio::SampleFormat::U8 ? 0x80 : 0;
  std::memset(out + filled, silence, bytes - filled);
  if (stream_) keepForSpectrum(out, bytes);
  if (!endNow) return;
  const uint64_t generation = generation_;
  lock.unlock();
  post_([this, generation] {
    {
      std::lock_guard guard(mutex_);
      // A newer row, a stop or a seek since then makes this end stale.
      if (generation != generation_ || !ended_) return;
    }
    endAction();
  });
}

void Player::keepForSpectrum(const uint8_t* data, size_t bytes) {
  const audio::SampleFormat format = stream_->format();
  const size_t channels = static_cast<size_t>(std::max(stream_->channels(), 1));
  const size_t frames = bytes / (channels * static_cast<size_t>(audio::bytesPerSample(format)));
  // Only the newest 1024 frames matter.
  const size_t first = frames > heard_.size() ? frames - heard_.size() : 0;
  for (size_t f = first; f < frames; ++f) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) sum += sampleAt(data, f * channels + c, format);
    heard_[heardAt_] = sum / static_cast<float>(channels);
    heardAt_ = (heardAt_ + 1) % heard_.size();
  }
}

FftMagnitudes Player::fftData() {
  FftSamples ordered;
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < ordered.size(); ++i) ordered[i] = heard_[(heardAt_ + i) % heard_.size()];
  }
  return analyser_.magnitudes(ordered);
}

void Player::setBarWidth(int pixels) { barWidth_ = std::max(pixels, 1); }

int64_t Player::position() const {
  std::lock_guard lock(mutex_);
  if (!stream_) return 0;
  return std::max<int64_t>(stream_->position() - trackStart_, 0);
}

double Player::bytesToSeconds(int64_t bytes) const {
  std::lock_guard lock(mutex_);
  return stream_ ? stream_->bytesToSeconds(bytes) : 0.0;
}

int Player::cursorPixel() const {
  if (bytesPerPixel_ <= 0) return 0;
  return static_cast<int>(position() / bytesPerPixel_);
}

// --- Effects while playing ---

void Player::setEffects(StreamEffectsFactory factory) { effectsFactory_ = std::move(factory); }

void Player::settingChanged(const std::string& control) {
  bool attached = true;
  {
    std::lock_guard lock(mutex_);
    if (!stream_ || !effects_) return;
    attached = effects_->settingChanged(*stream_, control);
  }
  // Told with the lock released: a message box runs the event loop.
  if (!attached) port_.showError("Cannot set dsp!");
}

}  // namespace sondrel::playback
