/*
 * Resolves the audio file name written in a cue sheet to a path on disk. locateCueAudioFile builds
 * a list of candidate paths from the name and the sheet's folder, and findFile tries each in turn,
 * first exactly and then by scanning the candidate's folder for a name that differs only in letter
 * case. The first hit wins. The searched path is filled in even when nothing is found, so the
 * caller can name it in its message.
 */
#include "shell/cue_locate.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace sondrel::shell {
namespace {

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Only ASCII A to Z are folded, so other letters, such as the bytes of UTF-8 names, must match
// exactly; names of different length never match.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The file itself, or a file in the same folder whose name differs only in
// the case of its letters.
std::optional<std::string> findFile(const std::string& path) {
  if (isFile(path)) return path;
  const size_t slash = path.rfind('/');
  // For example, "a/b/Disc.FLAC" gives folder "a/b/" and name "Disc.FLAC"; a path with no slash
  // gives an empty folder, which is scanned as ".".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  // A path ending in a slash has no file name, so there is nothing to match.
  if (name.empty()) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  // An error on opening or advancing the iterator ends the scan with nothing found, instead of
  // throwing.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // The second isFile check keeps a matching folder or other non-file entry from being taken.
    if (equalIgnoringCase(entry, name) && isFile(folder + entry)) return folder + entry;
  }
  return std::nullopt;
}

}  // namespace

LocatedAudio locateCueAudioFile(const std::string& name, const std::string& cuePath) {
  const size_t slash = cuePath.rfind('/');
  const std::string sheetFolder = slash == std::string::npos ? std::string() : cuePath.substr(0, slash + 1);

  LocatedAudio result;
  // For example, "disc.flac" in "/music/a.cue" gives "/music/disc.flac".
  result.searched = name.starts_with('/') ? name : sheetFolder + name;
  // A zero byte would cut the name short at the system call and find another file.
  if (name.empty() || name.find('\0') != std::string::npos) return result;

  std::vector<std::string> candidates{result.searched};
  if (name.find('\\') != std::string::npos) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    candidates.push_back(slashed.starts_with('/') ? slashed : sheetFolder + slashed);
    // For example, "CD1\disc.flac" adds "<sheet folder>CD1/disc.flac" and then "<sheet
    // folder>disc.flac".
    candidates.push_back(sheetFolder + slashed.substr(slashed.rfind('/') + 1));
  }
  for (const auto& candidate : candidates) {
    if (auto found = findFile(candidate)) {
      result.path = std::move(found);
      return result;
    }
  }
  return result;
}

}  // namespace sondrel::shell
