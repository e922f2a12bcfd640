#include "shell/cue_tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sondrel::shell {
namespace {

std::optional<int64_t> decimal(std::string_view digits) {
  // Nine digits cannot overflow, and no real index time needs more.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::optional<int32_t> CueSeconds(std::string_view time) {
  const size_t colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view afterMinutes = time.substr(colon + 1);
  const auto minutes = decimal(time.substr(0, colon));
  const auto seconds = decimal(afterMinutes.substr(0, afterMinutes.find(':')));
  if (!minutes || !seconds) return std::nullopt;
  const int64_t total = *minutes * 60 + *seconds;
  if (total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

std::optional<int64_t> CueFrames(std::string_view time) {
  const auto seconds = CueSeconds(time);
  if (!seconds) return std::nullopt;
  const size_t lastColon = time.rfind(':');
  if (lastColon == time.find(':')) return int64_t{*seconds} * 75;  // "mm:ss" names no frames
  const auto frames = decimal(time.substr(lastColon + 1));
  if (!frames || *frames >= 75) return std::nullopt;
  return int64_t{*seconds} * 75 + *frames;
}

int64_t wholeSeconds(double duration) {
  if (!std::isfinite(duration) || duration <= 0) return 0;
  // Far beyond any track time, and small enough to count in milliseconds.
  constexpr double kLongest = 1e12;
  // To the millisecond first, as the length column counts.
  return std::llround(std::min(duration, kLongest) * 1000.0) / 1000;
}

bool endsAtNextTrack(const CueSheetSlot& slot, size_t i, CueVariant variant) {
  if (i + 1 >= slot.tracks.size()) return false;
  if (variant == CueVariant::Embedded || slot.singleFile) return true;
  return slot.tracks[i + 1].trackFile == slot.tracks[i].trackFile;
}

const std::string& trackStartMark(const CueTrack& track) {
  // A track written with INDEX 00 alone starts there.
  return track.trackIndex01.empty() ? track.trackIndex00 : track.trackIndex01;
}

TrackSpanResult trackSpan(const CueSheetSlot& slot, size_t i, CueVariant variant, double fileDuration) {
  TrackSpanResult result;
  const int64_t fileSeconds = wholeSeconds(fileDuration);
  // CD frames the file holds in full.
  const int64_t fileFrames =
      std::isfinite(fileDuration) && fileDuration > 0 ? static_cast<int64_t>(std::min(fileDuration, 1e12) * 75) : 0;
  const CueTrack& track = slot.tracks.at(i);
  const std::string& startMark = trackStartMark(track);
  const auto start = CueSeconds(startMark);
  const auto startFrame = CueFrames(startMark);
  if (!start || !startFrame) {
    result.badTime = startMark;
    return result;
  }
  int64_t end = fileSeconds;
  int64_t endFrame = -1;
  if (endsAtNextTrack(slot, i, variant)) {
    const CueTrack& next = slot.tracks[i + 1];
    const std::string& mark =
        variant == CueVariant::Embedded && !next.trackIndex00.empty() ? next.trackIndex00 : trackStartMark(next);
    const auto nextStart = CueSeconds(mark);
    const auto nextFrame = CueFrames(mark);
    if (!nextStart || !nextFrame) {
      result.badTime = mark;
      return result;
    }
    // A sheet may name times past the end of its file (a sheet of another
    // rip of the disc): the track then runs to the end of the file.
    end = std::min<int64_t>(*nextStart, fileSeconds);
    endFrame = *nextFrame >= fileFrames ? -1 : std::max(*nextFrame, *startFrame);
  }
  result.startsAfterEnd = *startFrame >= fileFrames;
  const int64_t length = std::clamp<int64_t>(end - *start, 0, std::numeric_limits<int32_t>::max());
  result.span = TrackSpan{*start, static_cast<int32_t>(length), *startFrame, endFrame};
  return result;
}

}  // namespace sondrel::shell
