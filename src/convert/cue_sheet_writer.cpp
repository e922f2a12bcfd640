/*
 * Builds cue sheets as lists of lines and renders them to text. There are three kinds: one sheet
 * for a single image with per-track INDEX times, one for separate files each starting at 00:00:00,
 * and one splitting a file at marks given in seconds. All three share header, which fills the
 * disc-wide fields from the tracks when they agree and from fixed placeholders otherwise.
 * cueTimeOfSamples turns sample counts into cue times.
 */
#include "convert/cue_sheet_writer.h"

#include <cstdio>

namespace sondrel::convert {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A REM value is a single word unless quoted.
std::string remValue(const std::string& text) {
  // Only a space or a tab causes quoting.
  return text.find_first_of(" \t") == std::string::npos ? text : quoted(text);
}

// The value every track gives `field`, when they all give the same one.
std::string commonField(const std::vector<SheetTrack>& tracks, std::string SheetDisc::*field,
                        const std::string& placeholder) {
  // Example: dates 1999, 1999 and 2001 give the placeholder, as do no tracks at all or an empty
  // first value. 1999 in every track gives 1999.
  if (tracks.empty()) return placeholder;
  const std::string& first = tracks.front().disc.*field;
  if (first.empty()) return placeholder;
  for (const SheetTrack& t : tracks)
    if (t.disc.*field != first) return placeholder;
  return first;
}

void header(std::vector<std::string>& lines, const std::vector<SheetTrack>& tracks = {}) {
  lines.emplace_back("REM COMMENT \"Sondrel\"");
  lines.push_back("REM DATE " + remValue(commonField(tracks, &SheetDisc::date, "2008")));
  lines.push_back("REM GENRE " + remValue(commonField(tracks, &SheetDisc::genre, "Other")));
  lines.push_back("PERFORMER " + quoted(commonField(tracks, &SheetDisc::performer, "Artist")));
  lines.push_back("TITLE " + quoted(commonField(tracks, &SheetDisc::title, "Title")));
}

std::string trackLine(size_t number) {
  char buffer[32];
  // %.2zu pads to at least two digits: 7 gives TRACK 07, and 123 gives TRACK 123.
  std::snprintf(buffer, sizeof buffer, "  TRACK %.2zu AUDIO", number);
  return buffer;
}

void titleLines(std::vector<std::string>& lines, const SheetTrack& t) {
  lines.push_back("    TITLE " + quoted(t.title));
  if (!t.performer.empty()) lines.push_back("    PERFORMER " + quoted(t.performer));
}

std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string cueTimeOfSamples(int64_t samples, int rate) {
  if (samples < 0 || rate <= 0) samples = 0;
  // Rounds samples*75/rate to the nearest frame, with halves rounding up. Example at 44100 Hz:
  // 2690688 samples give 4576 frames, printed as 01:01:01 (61 seconds and 1 frame). A negative
  // count or a non-positive rate gives 00:00:00.
  const int64_t frames = rate > 0 ? (samples * 75 * 2 + rate) / (2 * static_cast<int64_t>(rate)) : 0;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", static_cast<long long>(frames / 75 / 60),
                static_cast<long long>(frames / 75 % 60), static_cast<long long>(frames % 75));
  return buffer;
}

std::vector<std::string> imageCueSheet(const std::string& imageName, const std::vector<SheetTrack>& tracks,
                                       int rate) {
  std::vector<std::string> lines;
  header(lines, tracks);
  lines.push_back("FILE " + quoted(imageName) + " WAVE");
  for (size_t i = 0; i < tracks.size(); ++i) {
    const SheetTrack& t = tracks[i];
    lines.push_back(trackLine(i + 1));
    titleLines(lines, t);
    // The first track is always written at 00:00:00 with no INDEX 00, whatever its start and
    // gapStart hold.
    if (i == 0) {
      lines.emplace_back("    INDEX 01 00:00:00");
      continue;
    }
    // INDEX 00 marks the silence before a track and appears only when gapStart lies before start.
    if (t.gapStart < t.start) lines.push_back("    INDEX 00 " + cueTimeOfSamples(t.gapStart, rate));
    lines.push_back("    INDEX 01 " + cueTimeOfSamples(t.start, rate));
  }
  return lines;
}

std::vector<std::string> trackCueSheet(const std::vector<SheetTrack>& tracks) {
  std::vector<std::string> lines;
  header(lines, tracks);
  for (size_t i = 0; i < tracks.size(); ++i) {
    lines.push_back("FILE " + quoted(fileName(tracks[i].file)) + " WAVE");
    lines.push_back(trackLine(i + 1));
    titleLines(lines, tracks[i]);
    lines.emplace_back("    INDEX 01 00:00:00");
  }
  return lines;
}

std::vector<std::string> splitCueSheet(const std::string& path, const std::vector<int>& stamps) {
  std::vector<std::string> lines;
  header(lines);
  lines.push_back("FILE " + quoted(fileName(path)) + " WAVE");
  // N stamps give N+1 tracks. Track n from 2 on starts at stamps[n-2], passed with rate 1 so that
  // a stamp counts as seconds: 90 gives 01:30:00.
  for (size_t n = 1; n <= stamps.size() + 1; ++n) {
    char title[16];
    std::snprintf(title, sizeof title, "%.2zu", n);
    lines.push_back(trackLine(n));
    lines.push_back("    TITLE " + quoted(title));
    lines.emplace_back("    PERFORMER \"Sondrel\"");
    lines.push_back("    INDEX 01 " + (n == 1 ? std::string("00:00:00") : cueTimeOfSamples(stamps[n - 2], 1)));
  }
  return lines;
}

std::string sheetText(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last one included, ends in CRLF.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string trackTitle(const std::string& titleTag, const std::string& caption) {
  if (!titleTag.empty()) return titleTag;
  const size_t dot = caption.find_last_of('.');
  // Example: caption 01 Song.flac with no title tag gives 01 Song; a caption without a dot is used
  // whole.
  return dot == std::string::npos ? caption : caption.substr(0, dot);
}

std::string cuePathFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot counts as an extension only when it follows the last slash: /a.b/track becomes
  // /a.b/track.cue, and /a/track.flac becomes /a/track.cue.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + ".cue";
}

}  // namespace sondrel::convert
