#include "convert/output_pattern.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace sondrel::convert {
namespace {

// A name holds 255 bytes. A file's name keeps room for the "_12" a taken name
// steps to and the longest extension.
constexpr size_t kFolderNameBytes = 255;
constexpr size_t kFileNameBytes = 255 - 16;

// What FAT and the other file systems of phones and cars refuse in a name,
// besides the folder separator.
bool refused(unsigned char c) { return c < 0x20 || c == 0x7F || (c != 0 && std::strchr("\\/:*?\"<>|", c)); }

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// The first `bytes` bytes of `text`, cut where no UTF-8 sequence is split.
std::string utf8Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return trimmed(text.substr(0, end));
}

// A tag value as it goes into the path: one name, never a sub-folder.
std::string fieldText(const std::string& value, const char* unknown) {
  std::string text = trimmed(value);
  if (text.empty()) return unknown;
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::string> placeholder(const std::string& name, const NamingFields& f) {
  if (name == "artist") return fieldText(f.artist, "Unknown Artist");
  if (name == "albumartist") return fieldText(trimmed(f.albumArtist).empty() ? f.artist : f.albumArtist, "Unknown Artist");
  if (name == "album") return fieldText(f.album, "Unknown Album");
  if (name == "title") return fieldText(f.title, "Unknown Title");
  if (name == "genre") return fieldText(f.genre, "Unknown Genre");
  if (name == "year") return fieldText(f.year, "Unknown Year");
  if (name == "filename") return fieldText(f.fileName, "Unknown Title");
  // The levels of the source's folder stay levels.
  if (name == "folder") return f.folder;
  if (name == "track") {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", f.track);
    return std::string(text);
  }
  // Most albums are one disc and say nothing of it.
  if (name == "disc") return std::to_string(f.disc ? f.disc : 1);
  return std::nullopt;
}

}  // namespace

std::string cleanNamePart(std::string text) {
  text = trimmed(text);
  for (char& c : text)
    if (refused(static_cast<unsigned char>(c))) c = '_';
  // "." and ".." would climb; a name starting with a dot would be hidden.
  for (char& c : text) {
    if (c != '.') break;
    c = '_';
  }
  return text;
}

std::string expandPattern(std::string_view pattern, const NamingFields& fields) {
  std::string expanded;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '<') {
      const size_t close = pattern.find('>', i + 1);
      if (close != std::string_view::npos) {
        if (const auto value = placeholder(lower(pattern.substr(i + 1, close - i - 1)), fields)) {
          expanded += *value;
          i = close + 1;
          continue;
        }
      }
    }
    expanded += pattern[i++];
  }

  std::vector<std::string> parts;
  for (size_t from = 0; from <= expanded.size();) {
    const size_t slash = std::min(expanded.find('/', from), expanded.size());
    std::string part = utf8Prefix(cleanNamePart(expanded.substr(from, slash - from)), kFolderNameBytes);
    if (!part.empty()) parts.push_back(std::move(part));
    from = slash + 1;
  }
  if (parts.empty()) parts.push_back(cleanNamePart(fieldText(fields.fileName, "Unknown Title")));
  parts.back() = utf8Prefix(parts.back(), kFileNameBytes);
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

}  // namespace sondrel::convert
