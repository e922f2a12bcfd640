#include "shell/cue_parser.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace sondrel::shell {
namespace {

enum class Command { Track, Index00, Index01, Title, Performer, File, RemDate, RemGenre, RemComment };

// One line that matters to the program. Lines of other commands (CATALOG,
// ISRC, FLAGS, PREGAP, POSTGAP, other REM lines) are not kept.
struct Entry {
  Command command;
  uint32_t number = 0;               // of TRACK
  std::optional<std::string> value;  // empty when the line names nothing usable
};

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts the first word off `rest`.
std::string_view takeWord(std::string_view& rest) {
  rest = trimmed(rest);
  size_t end = 0;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest = trimmed(rest.substr(end));
  return word;
}

bool sameWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

std::optional<uint32_t> smallNumber(std::string_view word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  uint32_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n;
}

// The text between the first and the last double quote, or the unquoted rest
// of the line. A quote that is never closed makes the line name nothing.
std::optional<std::string> textValue(std::string_view rest) {
  rest = trimmed(rest);
  if (rest.empty()) return std::nullopt;
  if (rest.front() != '"') return std::string(rest);
  const size_t close = rest.rfind('"');
  if (close == 0) return std::nullopt;
  return std::string(rest.substr(1, close - 1));
}

// FILE "name" TYPE, or FILE name TYPE: the type is the last word.
std::optional<std::string> fileValue(std::string_view rest) {
  rest = trimmed(rest);
  if (rest.empty() || rest.front() == '"') return textValue(rest);
  size_t lastBlank = rest.size();
  while (lastBlank > 0 && !isBlank(rest[lastBlank - 1])) --lastBlank;
  if (lastBlank == 0) return std::string(rest);
  return std::string(trimmed(rest.substr(0, lastBlank)));
}

std::optional<Entry> readLine(std::string_view line) {
  std::string_view rest = line;
  const std::string_view word = takeWord(rest);
  if (sameWord(word, "TRACK")) {
    const auto number = smallNumber(takeWord(rest));
    if (!number) return std::nullopt;
    return Entry{Command::Track, *number, std::nullopt};
  }
  if (sameWord(word, "INDEX")) {
    const auto number = smallNumber(takeWord(rest));
    if (!number || *number > 1) return std::nullopt;
    return Entry{*number == 0 ? Command::Index00 : Command::Index01, 0, std::string(takeWord(rest))};
  }
  if (sameWord(word, "TITLE")) return Entry{Command::Title, 0, textValue(rest)};
  if (sameWord(word, "PERFORMER")) return Entry{Command::Performer, 0, textValue(rest)};
  if (sameWord(word, "FILE")) return Entry{Command::File, 0, fileValue(rest)};
  if (sameWord(word, "REM")) {
    const std::string_view field = takeWord(rest);
    if (sameWord(field, "DATE")) return Entry{Command::RemDate, 0, textValue(rest)};
    if (sameWord(field, "GENRE")) return Entry{Command::RemGenre, 0, textValue(rest)};
    if (sameWord(field, "COMMENT")) return Entry{Command::RemComment, 0, textValue(rest)};
  }
  return std::nullopt;
}

// The most recent value of one command, with the entry it came from.
struct Latest {
  size_t entry = SIZE_MAX;
  std::string value;
  void set(size_t at, const std::string& v) { entry = at, value = v; }
  // The value when it was given after entry `after`, else empty.
  std::string since(size_t after) const { return entry != SIZE_MAX && entry > after ? value : std::string(); }
};

}  // namespace

CueSheetSlot parseCueSheet(const std::vector<std::string>& lines, CueVariant variant) {
  std::vector<Entry> entries;
  for (const auto& line : lines)
    if (auto e = readLine(line)) entries.push_back(std::move(*e));

  CueSheetSlot slot;
  // Every TRACK line makes a track, whatever its number: sheets of records
  // count each side from 01 again, and a gap in the numbering must not lose
  // the tracks after it.
  struct PendingTrack {
    size_t entry;  // its TRACK line
    CueTrack track;
    bool placed = false;  // it has an index, of its own or borrowed
  };
  std::vector<PendingTrack> tracks;
  std::optional<size_t> current;  // the track whose lines are being read
  std::vector<size_t> waiting;    // tracks without an index, waiting for the next INDEX 01
  Latest title, performer, index00;
  std::string currentFile;
  bool trackSeen = false;
  std::optional<std::string> discPerformerBeforeTracks;
  std::string lastPerformer;

  // A track's TITLE and PERFORMER are the last ones before the next TRACK
  // line, whether they come before or after its INDEX lines.
  const auto closeCurrent = [&] {
    if (!current) return;
    PendingTrack& p = tracks[*current];
    if (p.placed) {
      p.track.trackTitle = title.since(p.entry);
      p.track.trackPerformer = performer.since(p.entry);
    } else {
      waiting.push_back(*current);
    }
    current.reset();
  };

  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    switch (e.command) {
      case Command::Track:
        closeCurrent();
        current = tracks.size();
        tracks.push_back({k, {}});
        trackSeen = true;
        break;
      case Command::Index01:
        if (current) {
          PendingTrack& p = tracks[*current];
          p.track.trackIndex00 = index00.since(p.entry);
          p.track.trackIndex01 = *e.value;
          p.track.trackFile = currentFile;
          p.placed = true;
        }
        // A track without an index of its own takes what follows it up to
        // this INDEX 01.
        for (size_t w : waiting) {
          PendingTrack& p = tracks[w];
          p.track.trackTitle = title.since(p.entry);
          p.track.trackPerformer = performer.since(p.entry);
          p.track.trackIndex00 = index00.since(p.entry);
          p.track.trackIndex01 = *e.value;
          p.track.trackFile = currentFile;
          p.placed = true;
        }
        waiting.clear();
        break;
      case Command::Index00:
        index00.set(k, *e.value);
        // A track written with INDEX 00 alone starts there; a later INDEX 01
        // of its own takes over.
        if (current && tracks[*current].track.trackIndex01.empty()) {
          PendingTrack& p = tracks[*current];
          p.track.trackIndex00 = *e.value;
          p.track.trackFile = currentFile;
          p.placed = true;
        }
        break;
      case Command::Title:
        if (!e.value) break;
        title.set(k, *e.value);
        if (!trackSeen) slot.discTitle = *e.value;
        break;
      case Command::Performer:
        if (!e.value) break;
        performer.set(k, *e.value);
        lastPerformer = *e.value;
        if (!trackSeen) discPerformerBeforeTracks = *e.value;
        break;
      case Command::File:
        // Any FILE line after the first track makes a sheet of several files,
        // even one whose name cannot be read.
        if (trackSeen && variant == CueVariant::File) slot.singleFile = false;
        if (!e.value) break;
        if (!trackSeen) slot.imageFile = *e.value;
        currentFile = *e.value;
        break;
      case Command::RemDate:
        if (e.value) slot.discDate = *e.value;
        break;
      case Command::RemGenre:
        if (e.value) slot.discGenre = *e.value;
        break;
      case Command::RemComment:
        if (e.value) slot.discComment = *e.value;
        break;
    }
  }
  closeCurrent();
  // Tracks that never found an index have no place in the audio.
  for (PendingTrack& p : tracks)
    if (p.placed) slot.tracks.push_back(std::move(p.track));
  // The disc's own performer when the sheet gives one; a sheet that names
  // performers only per track falls back to the last of them.
  slot.discPerformer = discPerformerBeforeTracks.value_or(lastPerformer);
  return slot;
}

}  // namespace sondrel::shell
