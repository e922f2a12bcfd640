#include "formats/mp4_audio_config.h"

#include <algorithm>
#include <string_view>

#include "formats/bytes.h"
#include "formats/input_file.h"

namespace sondrel::formats {
namespace {

// Boxes on the way to the sample description are small; the sample tables
// and the media data are never read.
constexpr int64_t kMaxBoxRead = 1 << 20;

struct Box {
  std::string_view type;
  int64_t bodyStart = 0;
  int64_t end = 0;
};

// The box at `pos`, within `limit`; nothing when its header does not fit.
std::optional<Box> boxAt(InputFile& file, int64_t pos, int64_t limit, Bytes& header) {
  if (!file.readExact(pos, 8, header) || pos + 8 > limit) return std::nullopt;
  int64_t size = be32(header, 0);
  int64_t headerSize = 8;
  if (size == 1) {
    Bytes large;
    if (!file.readExact(pos + 8, 8, large)) return std::nullopt;
    size = int64_t(be32(large, 0)) << 32 | be32(large, 4);
    headerSize = 16;
  } else if (size == 0) {
    size = limit - pos;
  }
  if (size < headerSize || size > limit - pos) return std::nullopt;
  return Box{std::string_view(reinterpret_cast<const char*>(header.data()) + 4, 4), pos + headerSize, pos + size};
}

// The body of the first box of `type` among the boxes from `pos` to `end`.
std::optional<Box> findChild(InputFile& file, int64_t pos, int64_t end, std::string_view type, Bytes& header) {
  while (pos < end) {
    auto box = boxAt(file, pos, end, header);
    if (!box) return std::nullopt;
    if (box->type == type) return box;
    pos = box->end;
  }
  return std::nullopt;
}

// An MPEG-4 descriptor's tag and length (1 to 4 bytes of 7 bits each).
bool readDescriptor(ByteView b, size_t& pos, uint8_t& tag, size_t& length) {
  if (pos >= b.size()) return false;
  tag = b[pos++];
  length = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= b.size()) return false;
    const uint8_t byte = b[pos++];
    length = length << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return true;
}

std::optional<int> channelsOfConfig(ByteView config) {
  BitReader bits(config);
  auto objectType = [&bits] {
    uint32_t type = bits.read(5);
    return type == 31 ? 32 + bits.read(6) : type;
  };
  const uint32_t type = objectType();
  if (bits.read(4) == 15) bits.skip(24);
  const uint32_t layout = bits.read(4);
  if (layout == 0 || layout > 7) return std::nullopt;
  // Parametric stereo makes two channels of one.
  if (type == 29 && layout == 1) return 2;
  return layout == 7 ? 8 : static_cast<int>(layout);
}

std::optional<int> channelsOfEsds(ByteView esds) {
  size_t pos = 4;  // version and flags
  uint8_t tag = 0;
  size_t length = 0;
  if (!readDescriptor(esds, pos, tag, length) || tag != 0x03) return std::nullopt;
  const uint8_t flags = u8(esds, pos + 2);
  pos += 3;
  if (flags & 0x80) pos += 2;
  if (flags & 0x40) pos += 1 + u8(esds, pos);
  if (flags & 0x20) pos += 2;
  if (!readDescriptor(esds, pos, tag, length) || tag != 0x04) return std::nullopt;
  pos += 13;
  if (!readDescriptor(esds, pos, tag, length) || tag != 0x05) return std::nullopt;
  return channelsOfConfig(sub(esds, pos, length));
}

}  // namespace

std::optional<int> mp4AacChannels(const std::string& path) {
  auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  Bytes header;
  auto moov = findChild(*file, 0, file->size(), "moov", header);
  if (!moov) return std::nullopt;
  for (int64_t pos = moov->bodyStart; pos < moov->end;) {
    auto trak = findChild(*file, pos, moov->end, "trak", header);
    if (!trak) return std::nullopt;
    pos = trak->end;
    std::optional<Box> box = trak;
    for (std::string_view type : {"mdia", "minf", "stbl", "stsd"}) {
      if (box) box = findChild(*file, box->bodyStart, box->end, type, header);
    }
    if (!box) continue;
    // stsd: version, flags and the entry count come before the first entry.
    auto entry = boxAt(*file, box->bodyStart + 8, box->end, header);
    if (!entry || entry->type != "mp4a") continue;
    Bytes fields;
    if (!file->readExact(entry->bodyStart, 28, fields)) return std::nullopt;
    // QuickTime's sound description versions 1 and 2 carry more fields.
    const uint16_t version = be16(fields, 8);
    const int64_t children = entry->bodyStart + 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
    auto esds = findChild(*file, children, entry->end, "esds", header);
    if (!esds) return std::nullopt;
    Bytes body;
    if (!file->readExact(esds->bodyStart, std::min(esds->end - esds->bodyStart, kMaxBoxRead), body)) return std::nullopt;
    return channelsOfEsds(body);
  }
  return std::nullopt;
}

}  // namespace sondrel::formats
