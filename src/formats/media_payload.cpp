/*
 * Compares an original and an edited MP4 or ASF file to tell whether the media survived the edit.
 * For MP4, boxesIn splits a byte range into boxes, ofType keeps those of one four-character type,
 * and chunkOffsets walks moov > trak > mdia > minf > stbl to gather each track's stco or co64
 * entries. mp4MediaUnchanged pairs the top-level mdat bodies by order and compares them with
 * sameBytes. It then requires each chunk offset to have moved exactly as far as its mdat did. For
 * ASF, everything after the header object must match byte for byte. Any structure that cannot be
 * read makes the answer false.
 */
#include "formats/media_payload.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/bytes.h"

namespace sondrel::formats {
namespace {

// All positions are absolute file offsets. The body starts after an 8- or 16-byte header, and end
// is one past the last byte.
struct Box {
  std::string type;
  int64_t start = 0;
  int64_t bodyStart = 0;
  int64_t end = 0;
};

// The boxes lying in [from, to); nothing when one of them claims a size that
// does not fit, so a damaged file is never judged by half of its boxes.
std::optional<std::vector<Box>> boxesIn(InputFile& file, int64_t from, int64_t to) {
  std::vector<Box> boxes;
  for (int64_t pos = from; pos < to;) {
    Bytes head;
    // Fewer than 8 bytes left in the range means a broken list, so the whole list is rejected.
    if (to - pos < 8 || !file.readExact(pos, 8, head)) return std::nullopt;
    Box box;
    box.type.assign(head.begin() + 4, head.begin() + 8);
    box.start = pos;
    uint64_t size = be32(head, 0);
    box.bodyStart = pos + 8;
    // A size field of 1 means a 64-bit size follows the type.
    if (size == 1) {
      Bytes large;
      if (to - pos < 16 || !file.readExact(pos + 8, 8, large)) return std::nullopt;
      size = (uint64_t(be32(large, 0)) << 32) | be32(large, 4);
      box.bodyStart = pos + 16;
    } else if (size == 0) {
      // A size of 0 makes the box run to the end of the range.
      size = static_cast<uint64_t>(to - pos);  // up to the end
    }
    // A size smaller than the box's own header is rejected, so pos advances by at least 8 on each
    // pass and the loop ends.
    if (size < static_cast<uint64_t>(box.bodyStart - pos) || size > static_cast<uint64_t>(to - pos))
      return std::nullopt;
    box.end = pos + static_cast<int64_t>(size);
    pos = box.end;
    boxes.push_back(std::move(box));
  }
  return boxes;
}

std::vector<Box> ofType(const std::vector<Box>& boxes, std::string_view type) {
  std::vector<Box> found;
  for (const auto& b : boxes)
    if (b.type == type) found.push_back(b);
  return found;
}

// The chunk offsets of each track, in track order; nothing when the tables
// cannot be read.
std::optional<std::vector<std::vector<uint64_t>>> chunkOffsets(InputFile& file, const std::vector<Box>& top) {
  std::vector<std::vector<uint64_t>> tracks;
  for (const Box& moov : ofType(top, "moov")) {
    auto traks = boxesIn(file, moov.bodyStart, moov.end);
    if (!traks) return std::nullopt;
    for (const Box& trak : ofType(*traks, "trak")) {
      // trak > mdia > minf > stbl > stco or co64
      std::vector<Box> level{trak};
      // Every box of the wanted type at each level is kept, so a trak with several mdia boxes is
      // searched in all of them.
      for (std::string_view inner : {"mdia", "minf", "stbl"}) {
        std::vector<Box> next;
        for (const Box& b : level) {
          auto children = boxesIn(file, b.bodyStart, b.end);
          if (!children) return std::nullopt;
          for (const Box& c : ofType(*children, inner)) next.push_back(c);
        }
        level = std::move(next);
      }
      std::vector<uint64_t> offsets;
      for (const Box& stbl : level) {
        auto tables = boxesIn(file, stbl.bodyStart, stbl.end);
        if (!tables) return std::nullopt;
        for (const Box& table : *tables) {
          // Other sample tables in stbl are skipped.
          const int width = table.type == "stco" ? 4 : table.type == "co64" ? 8 : 0;
          if (width == 0) continue;
          Bytes body;
          // The body is 4 bytes of version and flags, a 4-byte entry count, then the entries.
          if (!file.readExact(table.bodyStart, table.end - table.bodyStart, body) || body.size() < 8)
            return std::nullopt;
          const uint64_t count = be32(body, 4);
          // The count read from the file is bounded by the bytes present. A 20-byte body with
          // 4-byte entries allows at most 3.
          if (count > (body.size() - 8) / static_cast<uint64_t>(width)) return std::nullopt;
          for (uint64_t i = 0; i < count; ++i) {
            const size_t at = 8 + static_cast<size_t>(i) * static_cast<size_t>(width);
            offsets.push_back(width == 4 ? be32(body, at) : (uint64_t(be32(body, at)) << 32) | be32(body, at + 4));
          }
        }
      }
      tracks.push_back(std::move(offsets));
    }
  }
  return tracks;
}

bool sameBytes(InputFile& a, int64_t aFrom, InputFile& b, int64_t bFrom, int64_t count) {
  // 64 KiB blocks exceed the 16 KiB window, so these reads go straight to the stream.
  constexpr int64_t kBlock = 1 << 16;
  for (int64_t done = 0; done < count; done += kBlock) {
    const int64_t n = std::min(kBlock, count - done);
    Bytes x, y;
    if (!a.readExact(aFrom + done, n, x) || !b.readExact(bFrom + done, n, y) || x != y) return false;
  }
  return true;
}

}  // namespace

bool mp4MediaUnchanged(InputFile& original, InputFile& edited) {
  auto before = boxesIn(original, 0, original.size());
  auto after = boxesIn(edited, 0, edited.size());
  if (!before || !after) return false;
  const auto mediaBefore = ofType(*before, "mdat"), mediaAfter = ofType(*after, "mdat");
  // The i-th mdat before is compared with the i-th after, so their number and order must match.
  if (mediaBefore.size() != mediaAfter.size()) return false;
  for (size_t i = 0; i < mediaBefore.size(); ++i) {
    const int64_t length = mediaBefore[i].end - mediaBefore[i].bodyStart;
    if (mediaAfter[i].end - mediaAfter[i].bodyStart != length ||
        !sameBytes(original, mediaBefore[i].bodyStart, edited, mediaAfter[i].bodyStart, length))
      return false;
  }
  auto offsetsBefore = chunkOffsets(original, *before);
  auto offsetsAfter = chunkOffsets(edited, *after);
  if (!offsetsBefore || !offsetsAfter || offsetsBefore->size() != offsetsAfter->size()) return false;
  for (size_t t = 0; t < offsetsBefore->size(); ++t) {
    const auto& was = (*offsetsBefore)[t];
    const auto& now = (*offsetsAfter)[t];
    if (was.size() != now.size()) return false;
    for (size_t c = 0; c < was.size(); ++c) {
      // Only offsets inside some original mdat body are checked. An offset of 1000 in a body that
      // started at 800 and now starts at 1200 must become 1400.
      for (size_t i = 0; i < mediaBefore.size(); ++i) {
        const auto from = static_cast<uint64_t>(mediaBefore[i].bodyStart);
        if (was[c] < from || was[c] >= static_cast<uint64_t>(mediaBefore[i].end)) continue;
        // The same place inside the same media box.
        if (now[c] != was[c] - from + static_cast<uint64_t>(mediaAfter[i].bodyStart)) return false;
      }
    }
  }
  return true;
}

bool asfMediaUnchanged(InputFile& original, InputFile& edited) {
  // Compared with the first 16 bytes of each file; the next 8 bytes hold the header object's size,
  // little-endian.
  static constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  auto headerEnd = [](InputFile& file) -> std::optional<int64_t> {
    Bytes head;
    if (!file.readExact(0, 24, head) || !std::equal(head.begin(), head.begin() + 16, kHeaderObject)) return std::nullopt;
    const uint64_t size = le64(head, 16);
    // The size must cover its own 24 bytes and fit inside the file.
    if (size < 24 || size > static_cast<uint64_t>(file.size())) return std::nullopt;
    return static_cast<int64_t>(size);
  };
  const auto before = headerEnd(original), after = headerEnd(edited);
  if (!before || !after) return false;
  // The header may grow or shrink, but what follows it must keep its length and bytes.
  const int64_t length = original.size() - *before;
  return edited.size() - *after == length && sameBytes(original, *before, edited, *after, length);
}

}  // namespace sondrel::formats
