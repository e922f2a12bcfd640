// The facts of an Ogg Vorbis file of one stream. FFmpeg's length of such a
// file is the granule position of its last page less the stream's start time,
// which it works out on the first audio page: that page's granule position
// less the samples its packets decode to. The packets' sample counts come from
// libavcodec's own Vorbis parser, fed the setup header, so they are FFmpeg's.
// Pages are read only where FFmpeg reads them (the headers, the first audio
// page, the last 64 KiB), each checked against its CRC; a chained or
// multiplexed file, a damaged page or a first audio page of an unusual shape
// is left to FFmpeg.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/ogg_page.h"
#include "formats/stream_facts.h"

extern "C" {
#include <libavcodec/vorbis_parser.h>
#include <libavutil/crc.h>
}

namespace sondrel::formats {
namespace {

// FFmpeg looks for the last granule position this far from the end.
constexpr int64_t kTailBytes = 65307;
constexpr int64_t kNoGranule = -1;
constexpr uint8_t kFirstPage = 0x02, kLastPage = 0x04;
// Header packets larger than this (cover art in the comment) are not stored;
// only the setup header is kept whole.
constexpr int64_t kMaxSetupBytes = 1 << 20;
constexpr int kMaxHeaderPages = 4096;

struct Page {
  OggPage header;
  Bytes body;
};

// Ogg's CRC, as FFmpeg checks pages with it (and several times faster than
// a byte-wise table). libavutil's big-endian CRC comes out byte-swapped, so
// the little-endian field is read the other way round.
bool crcHolds(Bytes& page) {
  const uint32_t stored = be32(page, 22);
  std::fill(page.begin() + 22, page.begin() + 26, 0);
  const uint32_t crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, page.data(), page.size());
  return crc == stored;
}

// The whole page at `offset` when its version (and, when asked, its CRC) is right.
std::optional<Page> readPage(InputFile& file, int64_t offset, bool checkCrc) {
  auto header = readOggPageHeader(file, offset);
  if (!header) return std::nullopt;
  Bytes bytes;
  if (!file.readExact(offset, header->totalSize(), bytes) || bytes[4] != 0) return std::nullopt;
  if (checkCrc && !crcHolds(bytes)) return std::nullopt;
  Page page{std::move(*header), {}};
  page.body.assign(bytes.begin() + page.header.headerSize(), bytes.end());
  return page;
}

std::optional<Page> readCheckedPage(InputFile& file, int64_t offset) { return readPage(file, offset, true); }

void putXiphLength(Bytes& out, size_t length) {
  for (; length >= 255; length -= 255) out.push_back(255);
  out.push_back(static_cast<uint8_t>(length));
}

struct ParserFree {
  void operator()(AVVorbisParseContext* p) const { av_vorbis_parse_free(&p); }
};

// The samples the packets starting with `firstBytes` decode to, counted as
// FFmpeg's Ogg demuxer counts them on the first audio page.
std::optional<int64_t> decodedSamples(ByteView id, ByteView setup, const Bytes& firstBytes) {
  // The three headers laced as FFmpeg keeps them; the parser reads only the
  // identification and setup headers, so the comment is a stub.
  const Bytes comment = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  Bytes extradata = {2};
  putXiphLength(extradata, id.size());
  putXiphLength(extradata, comment.size());
  extradata.insert(extradata.end(), id.begin(), id.end());
  extradata.insert(extradata.end(), comment.begin(), comment.end());
  extradata.insert(extradata.end(), setup.begin(), setup.end());
  std::unique_ptr<AVVorbisParseContext, ParserFree> parser(
      av_vorbis_parse_init(extradata.data(), static_cast<int>(extradata.size())));
  if (!parser) return std::nullopt;
  av_vorbis_parse_reset(parser.get());
  int64_t samples = 0;
  for (uint8_t first : firstBytes) {
    int flags = 0;
    const int duration = av_vorbis_parse_frame_flags(parser.get(), &first, 1, &flags);
    if (duration < 0 || flags != 0) return std::nullopt;
    samples += duration;
  }
  return samples;
}

// The granule position of the stream's last page in the final part of the
// file; empty when the pages there are not back to back and the stream's, or
// the page that states it fails its CRC. (FFmpeg passes over a damaged page
// in between; only the one whose position it takes matters.)
std::optional<int64_t> lastGranule(InputFile& file, uint32_t serial) {
  const int64_t from = std::max<int64_t>(0, file.size() - kTailBytes);
  const Bytes tail = file.read(from, file.size() - from);
  const void* sync = memmem(tail.data(), tail.size(), "OggS", 4);
  if (!sync) return std::nullopt;
  int64_t last = kNoGranule, lastPage = -1;
  for (int64_t pos = from + (static_cast<const uint8_t*>(sync) - tail.data()); pos < file.size();) {
    auto header = readOggPageHeader(file, pos);
    if (!header || header->serial != serial || pos + header->totalSize() > file.size()) return std::nullopt;
    const auto granule = static_cast<int64_t>(header->granule);
    if (granule != kNoGranule && granule != 0) {
      last = granule;
      lastPage = pos;
    }
    pos += header->totalSize();
  }
  if (last == kNoGranule || !readCheckedPage(file, lastPage)) return std::nullopt;
  return last;
}

}  // namespace

std::optional<StreamFacts> vorbisStreamFacts(InputFile& file) {
  const auto first = readCheckedPage(file, 0);
  if (!first || !(first->header.flags & kFirstPage) || first->header.lacing != std::vector<uint8_t>{30})
    return std::nullopt;
  const Bytes& id = first->body;
  if (!hasText(id, 0, "\x01vorbis") || le32(id, 7) != 0 || id[29] != 1) return std::nullopt;
  StreamFacts facts;
  facts.channels = id[11];
  const uint32_t rate = le32(id, 12);
  const int small = id[28] & 0x0F, large = id[28] >> 4;
  if (facts.channels < 1 || rate < 1 || rate > std::numeric_limits<int32_t>::max() || small < 6 || small > large ||
      large > 13)
    return std::nullopt;
  facts.rate = static_cast<int32_t>(rate);
  const uint32_t serial = first->header.serial;

  // The comment and setup headers, then the first audio page: the one on
  // which the first audio packet starts, and ends.
  Bytes setup;
  Bytes firstBytes;  // the first byte of each audio packet that ends on that page
  int packet = 1;    // index of the packet being read; the identification header was 0
  int64_t packetBytes = 0;
  uint8_t packetFirstByte = 0;
  int64_t pos = first->header.totalSize();
  for (int pages = 0; pages < kMaxHeaderPages; ++pages) {
    auto page = readCheckedPage(file, pos);
    if (!page || page->header.serial != serial || (page->header.flags & kFirstPage)) return std::nullopt;
    pos += page->header.totalSize();
    const bool audioStartsHere = packet >= 3 && packetBytes == 0;
    size_t offset = 0;
    for (uint8_t lace : page->header.lacing) {
      if (packet >= 3) {
        if (!audioStartsHere || (packetBytes == 0 && lace == 0)) return std::nullopt;
        if (packetBytes == 0) packetFirstByte = page->body[offset];
      } else if (packet == 2) {
        if (packetBytes + lace > kMaxSetupBytes) return std::nullopt;
        setup.insert(setup.end(), page->body.begin() + static_cast<std::ptrdiff_t>(offset),
                     page->body.begin() + static_cast<std::ptrdiff_t>(offset + lace));
      } else if (packetBytes == 0 && (lace < 7 || !hasText(ByteView(page->body).subspan(offset), 0, "\x03vorbis"))) {
        return std::nullopt;
      }
      packetBytes += lace;
      offset += lace;
      if (lace < 255) {
        if (packet == 2 && !hasText(setup, 0, "\x05vorbis")) return std::nullopt;
        if (packet >= 3) firstBytes.push_back(packetFirstByte);
        ++packet;
        packetBytes = 0;
      }
    }
    if (packet < 3 || (packet == 3 && packetBytes == 0)) continue;  // no audio packet has started yet
    // The first audio page: FFmpeg counts its whole packets only when the
    // page is not the last and states a granule position.
    const auto granule = static_cast<int64_t>(page->header.granule);
    if (firstBytes.empty() || granule < 0 || (page->header.flags & kLastPage)) return std::nullopt;
    const auto samples = decodedSamples(id, setup, firstBytes);
    if (!samples) return std::nullopt;
    const int64_t startTime = granule == 0 && *samples > 0 ? 0 : std::max<int64_t>(granule - *samples, 0);
    const auto end = lastGranule(file, serial);
    if (!end || *end - startTime <= 0) return std::nullopt;
    facts.frames = *end - startTime;
    return facts;
  }
  return std::nullopt;
}

}  // namespace sondrel::formats
