#include "convert/naming.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace sondrel::convert {
namespace {

// The name part of a path: what follows its last slash.
std::string namePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name less its extension (its last full stop and what follows).
std::string withoutExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

std::string formatExtension(OutputFormat format, int mpcFormatIndex, int aacFormatIndex) {
  static constexpr const char* kMpcExt[] = {".mpc", ".mp+", ".mpp"};
  static constexpr const char* kAacExt[] = {".aac", ".mp4", ".m4a", ".m4b"};
  switch (format) {
    case OutputFormat::Wav: return ".wav";
    case OutputFormat::Mp3: return ".mp3";
    case OutputFormat::Wma: return ".wma";
    case OutputFormat::Ogg: return ".ogg";
    case OutputFormat::Ape: return ".ape";
    case OutputFormat::Flac: return ".flac";
    case OutputFormat::WavPack: return ".wv";
    case OutputFormat::Mpc: return mpcFormatIndex >= 0 && mpcFormatIndex < 3 ? kMpcExt[mpcFormatIndex] : "";
    case OutputFormat::Aac: return aacFormatIndex >= 0 && aacFormatIndex < 4 ? kAacExt[aacFormatIndex] : "";
    case OutputFormat::Opus: return ".opus";
  }
  return "";
}

std::string ReplaceBadChars(std::string text) {
  for (char& c : text)
    switch (c) {
      case '\'': case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '.':
        c = '_';
        break;
      default: break;
    }
  return text;
}

std::string UniqueOutputName(const std::string& folder, const std::string& source, const std::string& extension,
                             int trackIndex, bool overwrite, bool trackRule,
                             const std::function<bool(const std::string&)>& taken) {
  // A double quote cannot stand in a name that goes inside a quoted command
  // line; it becomes "_" like the other characters a name must not carry.
  std::string name = namePart(source);
  for (char& ch : name)
    if (ch == '"') ch = '_';
  const std::string base = withoutExtension(name);
  int track = trackIndex;
  for (long attempt = 0;; ++attempt) {
    std::string result;
    if (trackRule) {
      if (attempt > 0) ++track;
      result = folder + "Track" + std::to_string(track + 1) + extension;
    } else if (attempt == 0) {
      result = folder + base + extension;
    } else {
      result = folder + base + "_" + std::to_string(attempt) + extension;
    }
    const bool free = taken ? !taken(result) : overwrite || !exists(result);
    if (free && result != source) return result;
  }
}

std::string UniquePatternName(const std::string& folder, const std::string& relative, const std::string& extension,
                              const std::function<bool(const std::string&)>& taken) {
  for (long attempt = 0;; ++attempt) {
    const std::string result =
        folder + relative + (attempt == 0 ? std::string() : "_" + std::to_string(attempt)) + extension;
    if (!taken(result)) return result;
  }
}

std::string CueTimeText(double x) {
  if (!std::isfinite(x) || x < 0) x = 0;
  const auto whole = static_cast<long long>(std::trunc(x));
  const long long minutes = whole / 60;
  const long long seconds = whole % 60;
  const double r = std::round(x * 10000.0) / 10000.0;
  // Frames round half to even, as the default rounding mode does.
  long long frames = std::llrint((r - std::trunc(r)) * 75.0);
  // A fraction that rounds to a whole second's worth shows as the last frame:
  // a cue sheet counts frames from 00 to 74.
  if (frames > 74) frames = 74;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", minutes, seconds, frames);
  return buf;
}

}  // namespace sondrel::convert
