/*
 * Opens a regular file with the stream's own buffering turned off, and serves reads through one 16
 * KiB window held in window_ and windowStart_. open measures the size once, and read clamps every
 * request to that size. Requests of up to 16 KiB refill the window at their own offset unless it
 * already covers them; larger requests go straight to the stream. readExact is built on read and
 * fails unless the full count exists.
 */
#include "formats/input_file.h"

#include <algorithm>
#include <filesystem>

namespace sondrel::formats {

std::optional<InputFile> InputFile::open(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(std::filesystem::u8path(path), ec);
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  auto stream = std::make_unique<std::ifstream>();
  // This is set before open is called.
  stream->rdbuf()->pubsetbuf(nullptr, 0);  // our window does the buffering
  stream->open(std::filesystem::u8path(path), std::ios::binary);
  if (!stream->is_open()) return std::nullopt;
  // The size is taken only here, so bytes added to the file later are never read.
  stream->seekg(0, std::ios::end);
  auto end = stream->tellg();
  if (end < 0) return std::nullopt;
  return InputFile(std::move(stream), static_cast<int64_t>(end));
}

namespace {
constexpr int64_t kWindow = 16 * 1024;
}

bool InputFile::readRaw(int64_t offset, int64_t count, uint8_t* out) {
  // Clears the eof or fail state left by an earlier short read; otherwise seekg and read would
  // fail.
  stream_->clear();
  stream_->seekg(offset);
  stream_->read(reinterpret_cast<char*>(out), count);
  return stream_->gcount() == count;
}

Bytes InputFile::read(int64_t offset, int64_t count) {
  if (offset < 0 || offset >= size_ || count <= 0) return {};
  count = std::min(count, size_ - offset);
  const int64_t windowEnd = windowStart_ + static_cast<int64_t>(window_.size());
  // With the window at [0, 16384), 100 bytes at 16300 are not covered, so the window is refilled
  // from 16300.
  if (count <= kWindow && !(windowStart_ >= 0 && offset >= windowStart_ && offset + count <= windowEnd)) {
    // Near the end of the file the window shrinks to the bytes that remain.
    window_.resize(static_cast<size_t>(std::min(kWindow, size_ - offset)));
    windowStart_ = offset;
    if (!readRaw(offset, static_cast<int64_t>(window_.size()), window_.data())) {
      // A failed refill drops the window so stale bytes are never served.
      window_.clear();
      windowStart_ = -1;
      return {};
    }
  }
  if (windowStart_ >= 0 && offset >= windowStart_ && offset + count <= windowStart_ + static_cast<int64_t>(window_.size())) {
    auto first = window_.begin() + (offset - windowStart_);
    return Bytes(first, first + count);
  }
  // Requests over 16 KiB leave the window as it was.
  Bytes out(static_cast<size_t>(count));
  if (!readRaw(offset, count, out.data())) return {};
  return out;
}

bool InputFile::readExact(int64_t offset, int64_t count, Bytes& out) {
  // Compares against size_ - offset rather than offset + count, so a huge count cannot overflow. A
  // count of 0 returns true with an empty result.
  if (offset < 0 || count < 0 || count > size_ - offset) return false;
  out = read(offset, count);
  return static_cast<int64_t>(out.size()) == count;
}

}  // namespace sondrel::formats
