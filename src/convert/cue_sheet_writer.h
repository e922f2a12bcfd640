// The cue sheets the converter writes: one for a disc image (every row a
// track of one file), one for a multi-track output (every row its own file)
// and one for a prepared split. Sheets are UTF-8 text with CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel::convert {

// The disc a row's source cue sheet describes; empty for a row of a file of
// its own.
struct SheetDisc {
  std::string performer;
  std::string title;
  std::string date;
  std::string genre;
};

struct SheetTrack {
  std::string file;       // for multi-track sheets: the file holding the track
  std::string title;
  std::string performer;  // no PERFORMER line when empty
  // Where the track starts in its file, and where the silence before it
  // starts (INDEX 00; equal to `start` when there is none), in sample frames.
  int64_t start = 0;
  int64_t gapStart = 0;
  SheetDisc disc;
};

// "mm:ss:ff" of a sample count: 75 frames a second, rounded to the nearest
// frame; minutes are not limited to two digits.
std::string cueTimeOfSamples(int64_t samples, int rate);

// The header of a sheet of image and track sheets names the disc the tracks
// came from: each of its fields where every track's source sheet agrees on
// it, the program's placeholder ("Artist", "Title", 2008, Other) elsewhere.

// A disc image: one FILE line, then the tracks with their indexes.
std::vector<std::string> imageCueSheet(const std::string& imageName, const std::vector<SheetTrack>& tracks, int rate);
// Every track in a file of its own, starting at its beginning.
std::vector<std::string> trackCueSheet(const std::vector<SheetTrack>& tracks);
// A file to be split at whole-second stamps: tracks "01", "02", ...
std::vector<std::string> splitCueSheet(const std::string& fileName, const std::vector<int>& stamps);

// The lines joined with CR LF after each, as the sheet is stored.
std::string sheetText(const std::vector<std::string>& lines);

// The track title of a row: its title tag, or its caption cut before the
// last full stop ("01. Intro" gives "01").
std::string trackTitle(const std::string& titleTag, const std::string& caption);

// `path` with its extension replaced by ".cue".
std::string cuePathFor(const std::string& path);

}  // namespace sondrel::convert
