// Where each track of a sheet lies in its audio file: exactly, in CD frames,
// and in whole seconds for the row's texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/cue_sheet.h"

namespace sondrel::shell {

// Whole seconds of an index time "mm:ss:ff"; the frames are dropped. Nothing
// when the minutes or seconds are not plain decimal numbers, when there is no
// colon, or when the time does not fit a track start.
std::optional<int32_t> CueSeconds(std::string_view time);

// CD frames (1/75 s) of an index time "mm:ss:ff", the exact place a track
// starts. Nothing where CueSeconds gives nothing, or when the frames part is
// not a number below 75.
std::optional<int64_t> CueFrames(std::string_view time);

// Whole seconds of a file's duration, as its length column shows it.
int64_t wholeSeconds(double duration);

struct TrackSpan {
  int32_t start = 0;   // whole seconds, for the row's texts
  int32_t length = 0;
  int64_t startFrame = 0;  // exact stretch in CD frames; endFrame -1: to the end of the file
  int64_t endFrame = -1;
};

struct TrackSpanResult {
  std::optional<TrackSpan> span;
  std::string badTime;  // the index time that is not valid, when span is empty
  bool startsAfterEnd = false;  // the track's start lies at or past the end of the file
};

// The mark a track starts at: INDEX 01, or INDEX 00 when it has no other.
const std::string& trackStartMark(const CueTrack& track);

// True when track `i` ends where the next track of the sheet begins, that is
// when the next track lies in the same audio file.
bool endsAtNextTrack(const CueSheetSlot& slot, size_t i, CueVariant variant);

// The stretch of track `i` in a file of `fileDuration` seconds: from its
// INDEX 01 (its INDEX 00 when it has no other) to the next track's start mark,
// or to the end of the file. The
// next track's start mark is its INDEX 01 in a sheet read from a file and its
// INDEX 00, when given, in a sheet kept in a tag. Times that do not increase
// give length 0; no stretch reaches past the end of the file.
TrackSpanResult trackSpan(const CueSheetSlot& slot, size_t i, CueVariant variant, double fileDuration);

}  // namespace sondrel::shell
