// The third naming rule: an output path made from a pattern of the user's,
// such as "<artist>/<album>/<track> - <title>", with the source's tags and
// place put in for the placeholders and "/" making sub-folders, so that a
// library's outputs sort themselves into a tree of their own.
#pragma once

#include <string>
#include <string_view>

namespace sondrel::convert {

// What the placeholders stand for, for one source.
struct NamingFields {
  std::string artist, albumArtist, album, title, genre, year;
  unsigned track = 0;  // 0: none
  unsigned disc = 0;   // 0: none
  // The source's name without its extension (a cue track's cleaned title).
  std::string fileName;
  // The source's folder below the folder it was added from, "/" between the
  // levels; empty for files added one by one.
  std::string folder;
};

// The path the pattern gives, relative to the output folder and without the
// extension. Placeholders: <artist>, <albumartist> (the artist when there is
// none), <album>, <title>, <track> (two digits), <disc>, <year>, <genre>,
// <filename>, <folder>. A value never adds a sub-folder of its own (only
// <folder> and the pattern's own "/" do); an empty value reads "Unknown
// Artist", "Unknown Album" and so on. Every part of the result is a name any
// file system takes: characters it cannot hold become "_", a part made of
// dots or starting with one cannot climb out or hide, empty parts go. The
// result is never empty: with nothing left of the name, the source's name is
// taken.
std::string expandPattern(std::string_view pattern, const NamingFields& fields);

// One name (a folder's or a file's) made fit for any file system Sondrel
// writes to, the FAT of a phone's card or a car's stick among them: the
// characters they refuse become "_" (one each, as ReplaceBadChars does), a
// leading full stop too, and blanks at the ends go.
std::string cleanNamePart(std::string text);

}  // namespace sondrel::convert
