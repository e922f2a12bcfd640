// The facts of an MP3 file that starts with a Xing or Info frame, as LAME and
// FFmpeg write them. FFmpeg counts an MP3's length by walking its frames and
// takes off the encoder delay and padding the LAME tag states; so does this,
// and only for a clean stream: one ID3v2 tag at most in front, the Xing frame
// right after it, frames of one kind back to back up to the end of the file or
// an ID3v1 tag, and as many of them as the Xing frame counts. Anything else
// (junk, other tags at the end, a frame count that disagrees) is left to it.
#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/stream_facts.h"

namespace sondrel::formats {
namespace {

// FFmpeg's decoder delay, which it adds to the encoder delay of the LAME tag.
constexpr int64_t kDecoderDelay = 528 + 1;
constexpr int64_t kId3v1Size = 128;

struct FrameHeader {
  int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int rate = 0;
  bool mono = false;
  int samples = 0;
  int length = 0;   // bytes
};

std::optional<FrameHeader> layer3Header(ByteView b) {
  if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
  FrameHeader h;
  h.version = (b[1] >> 3) & 0x03;
  const int layer = (b[1] >> 1) & 0x03;
  const int bitRateIndex = b[2] >> 4;
  const int rateIndex = (b[2] >> 2) & 0x03;
  if (h.version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) return std::nullopt;
  static constexpr int kRates[3] = {44100, 48000, 32000};
  static constexpr int kMpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static constexpr int kMpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  const bool mpeg1 = h.version == 3;
  h.rate = kRates[rateIndex] >> (mpeg1 ? 0 : h.version == 2 ? 1 : 2);
  const int kbps = (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[bitRateIndex];
  h.samples = mpeg1 ? 1152 : 576;
  h.length = h.samples / 8 * kbps * 1000 / h.rate + ((b[2] >> 1) & 1);
  h.mono = (b[3] >> 6) == 3;
  return h;
}

struct XingFacts {
  int64_t frames = 0;
  bool lameTag = false;
  int delay = 0;
  int padding = 0;
};

std::optional<XingFacts> xingFrame(ByteView frame, const FrameHeader& h) {
  const size_t at = 4 + (h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17));
  if (!hasText(frame, at, "Xing") && !hasText(frame, at, "Info")) return std::nullopt;
  const uint32_t flags = be32(frame, at + 4);
  if ((flags & 1) == 0) return std::nullopt;  // no frame count: nothing to vouch with
  XingFacts x;
  x.frames = be32(frame, at + 8);
  size_t next = at + 12;
  if (flags & 2) next += 4;
  if (flags & 4) next += 100;
  if (flags & 8) next += 4;
  // FFmpeg reads the delays from any tag its three encoders' names begin.
  if (hasText(frame, next, "LAME") || hasText(frame, next, "Lavf") || hasText(frame, next, "Lavc")) {
    if (!fits(frame, next, 24)) return std::nullopt;
    const uint32_t delays = be24(frame, next + 21);
    x.lameTag = true;
    x.delay = static_cast<int>(delays >> 12);
    x.padding = static_cast<int>(delays & 0x0FFF);
  }
  return x;
}

int64_t id3v2Size(ByteView head) {
  if (!hasText(head, 0, "ID3") || head.size() < 10 || head[3] < 2 || head[3] > 4) return -1;
  int64_t size = 0;
  for (size_t i = 6; i < 10; ++i) {
    if (head[i] & 0x80) return -1;
    size = size << 7 | head[i];
  }
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

}  // namespace

std::optional<StreamFacts> mpegStreamFacts(InputFile& file) {
  int64_t start = 0;
  const Bytes head = file.read(0, 10);
  if (hasText(head, 0, "ID3")) {
    start = id3v2Size(head);
    if (start < 0) return std::nullopt;
  }
  const Bytes first = file.read(start, 4096);
  const auto header = layer3Header(first);
  if (!header || header->length > static_cast<int>(first.size())) return std::nullopt;
  const auto xing = xingFrame(ByteView(first).first(static_cast<size_t>(header->length)), *header);
  if (!xing) return std::nullopt;

  int64_t end = file.size();
  if (end - kId3v1Size > start && hasText(file.read(end - kId3v1Size, 3), 0, "TAG")) end -= kId3v1Size;
  // The frames after the Xing frame, each of the same kind, to the very end.
  int64_t frames = 0;
  int64_t pos = start + header->length;
  while (pos < end) {
    const auto h = layer3Header(file.read(pos, 4));
    if (!h || h->version != header->version || h->rate != header->rate || h->mono != header->mono) return std::nullopt;
    pos += h->length;
    ++frames;
  }
  if (pos != end || frames != xing->frames || frames == 0) return std::nullopt;

  StreamFacts facts;
  facts.rate = header->rate;
  facts.channels = header->mono ? 1 : 2;
  facts.bits = 0;
  facts.frames = frames * header->samples;
  if (xing->lameTag) {
    facts.frames -= xing->delay + kDecoderDelay;
    if (xing->padding > kDecoderDelay) facts.frames -= xing->padding - kDecoderDelay;
  }
  if (facts.frames <= 0) return std::nullopt;
  return facts;
}

}  // namespace sondrel::formats
