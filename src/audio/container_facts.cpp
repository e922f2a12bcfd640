/*
 * Reads just enough of a WAV or ASF header to judge a file's length, using readAt for short byte
 * runs, le for little-endian integers, and textAt and guidAt to match chunk names and object
 * identifiers. wavLengthUnstated walks RIFF chunks to the data chunk's size; asfFileIsWhole bounds
 * the header, finds the file properties object and checks that its packets fit in the file. Short
 * reads and unexpected layouts yield false.
 */
#include "audio/container_facts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sondrel::audio {
namespace {

using Bytes = std::vector<uint8_t>;

// Up to `count` bytes from `offset`; fewer at the end of the file.
Bytes readAt(std::ifstream& in, uint64_t offset, size_t count) {
  Bytes out(count);
  // Clears an end-of-file state from an earlier short read, which would make this seek and read
  // fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
  out.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return out;
}

uint64_t le(const Bytes& b, size_t offset, int width) {
  uint64_t value = 0;
  // Reads from the highest byte down: bytes 10 20 with width 2 give 0x2010.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b[offset + static_cast<size_t>(i)];
  return value;
}

bool textAt(const Bytes& b, size_t offset, const char (&text)[5]) {
  return b.size() >= offset + 4 && std::equal(text, text + 4, b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// GUIDs as stored: the first three groups little-endian.
constexpr std::array<uint8_t, 16> kAsfHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<uint8_t, 16> kAsfFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

bool guidAt(const Bytes& b, size_t offset, const std::array<uint8_t, 16>& guid) {
  return b.size() >= offset + 16 && std::equal(guid.begin(), guid.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Header objects hold no audio; a file whose header is larger than this is
// not one we judge.
constexpr uint64_t kMaxAsfHeader = 1 << 20;

}  // namespace

bool wavLengthUnstated(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  const Bytes head = readAt(in, 0, 12);
  if (head.size() < 12 || !textAt(head, 0, "RIFF") || !textAt(head, 8, "WAVE")) return false;
  uint64_t pos = 12;
  // The data chunk follows a few small chunks at most.
  for (int chunk = 0; chunk < 64; ++chunk) {
    const Bytes header = readAt(in, pos, 8);
    if (header.size() < 8) return false;
    const uint64_t size = le(header, 4, 4);
    if (textAt(header, 0, "data")) return size == 0 || size == 0xFFFFFFFFu;
    // Skips the chunk's header and body, plus a pad byte for odd sizes: a 17-byte chunk at 12
    // moves pos to 12+8+17+1 = 38.
    pos += 8 + size + (size & 1);
  }
  return false;
}

bool asfFileIsWhole(const std::string& path) {
  std::error_code ec;
  const uint64_t fileSize = std::filesystem::file_size(std::filesystem::u8path(path), ec);
  if (ec) return false;
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  const Bytes head = readAt(in, 0, 30);
  if (head.size() < 30 || !guidAt(head, 0, kAsfHeader)) return false;
  const uint64_t headerSize = le(head, 16, 8);
  // A header smaller than its own 30-byte fixed part, past the file's end or over 1 MiB is
  // refused.
  if (headerSize < 30 || headerSize > std::min(fileSize, kMaxAsfHeader)) return false;
  const Bytes header = readAt(in, 0, static_cast<size_t>(headerSize));
  // Each object starts with a 16-byte GUID and an 8-byte size counting the whole object, so none
  // is under 24 bytes.
  for (uint64_t pos = 30; pos + 24 <= header.size();) {
    const uint64_t size = le(header, static_cast<size_t>(pos) + 16, 8);
    if (size < 24 || size > header.size() - pos) return false;
    if (guidAt(header, static_cast<size_t>(pos), kAsfFileProperties) && size >= 104) {
      const size_t o = static_cast<size_t>(pos);
      const uint64_t statedSize = le(header, o + 40, 8);
      const uint64_t packets = le(header, o + 56, 8);
      const bool broadcast = le(header, o + 88, 4) & 1;
      const uint64_t minPacket = le(header, o + 92, 4), maxPacket = le(header, o + 96, 4);
      if (broadcast || statedSize == 0 || statedSize > fileSize) return false;
      // Fixed-size packets: the data object after the header holds them all.
      if (minPacket != maxPacket || minPacket == 0 || packets > (fileSize - headerSize) / minPacket) return false;
      const uint64_t dataObjectHeader = 50;
      // 1000 packets of 3200 bytes after a 5000-byte header need 3205050 bytes, counting the data
      // object's 50-byte header.
      return headerSize + dataObjectHeader + packets * minPacket <= fileSize;
    }
    pos += size;
  }
  return false;
}

}  // namespace sondrel::audio
