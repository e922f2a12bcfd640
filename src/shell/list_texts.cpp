/*
 * Formats the texts of a row's columns from sizes, durations, stream figures and paths; only
 * fileSizeOf and FileSizeText ask the file system, and the rest work on their arguments alone.
 */
#include "shell/list_texts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace sondrel::shell {

std::string SizeText(int64_t n) {
  // Thresholds are inclusive and units truncate: 1024 gives "1024 Bytes", 1025 gives "1 KB", and
  // 2,000,000 gives "1 MB".
  if (n <= 1024) return std::to_string(n) + " Bytes";
  if (n <= 1048576) return std::to_string(n / 1024) + " KB";
  if (n <= 1073741824) return std::to_string(n / 1048576) + " MB";
  return std::to_string(n / 1073741824) + " GB";
}

int64_t fileSizeOf(const std::string& path) {
  std::error_code ec;
  // Any error, such as a missing file or a folder, gives -1.
  const auto size = std::filesystem::file_size(std::filesystem::absolute(path, ec), ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

std::string FileSizeText(const std::string& path) {
  const int64_t size = fileSizeOf(path);
  return size < 0 ? std::string() : SizeText(size);
}

std::string cdTrackSizeText(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f MB", seconds * 1.764e5 / 1048576.0);
  return buf;
}

std::string lengthText(double seconds) {
  // NaN fails the comparison too, so NaN, infinities and negatives all show as "00:00:00".
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
  // Times are kept to the millisecond; the rest of the second is dropped.
  // A length is not a time of day: hours go on past 24.
  const auto millis = static_cast<int64_t>(std::llround(seconds * 1000.0));
  const int64_t whole = millis / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d", static_cast<long long>(whole / 3600),
                static_cast<int>((whole / 60) % 60), static_cast<int>(whole % 60));
  return buf;
}

std::string informationText(int sampleRate, int channels, int bitsPerSample) {
  const std::string bits = bitsPerSample != 0 ? std::to_string(bitsPerSample) + "bit" : "undefined";
  return "Sampele Rate:" + std::to_string(sampleRate) + " Hz,Channel:" + std::to_string(channels) + ",BPS:" + bits;
}

std::string typeText(const std::string& extension) {
  // The first character is always dropped, as extensions come from extensionOf with their dot.
  std::string t = extension.empty() ? extension : extension.substr(1);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t;
}

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while "/x/.rc"
  // gives ".rc".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace sondrel::shell
