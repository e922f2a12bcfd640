/*
 * Reads the stream properties of an AAC file whose audio starts, after any ID3v2 tag, with an ADIF
 * header or a run of ADTS frames. Read resets every field, reads the tags, then picks readADIF or
 * readADTS from the first bytes there. Both fill rate, channels, profile, bit rate and the audio
 * byte count that Duration falls back on. readADTS walks the frames through blocks read on demand.
 */
#include "formats/aac_file.h"

#include <cmath>

#include "formats/input_file.h"
#include "formats/rounded.h"

namespace sondrel::formats {
namespace {

constexpr int kRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                            16000, 12000, 11025, 8000, 0, 0, 0, 0};
constexpr int64_t kWalkBlock = 1 << 16;
constexpr int kAdtsHeader = 7;

}  // namespace

void TAACfile::Reset() {
  resetStreamAndTags();
  headerType_ = HeaderType::None;
  mpegVersion_ = profile_ = bitRate_ = 0;
  vbr_ = false;
  frames_ = 0;
  audioBytes_ = 0;
  walkedToEnd_ = false;
}

bool TAACfile::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file || !tags_.Read(*file, path)) return false;
    const int64_t start = tags_.id3v2.Size();
    // The audio starts where the ID3v2 tag ends. A file matching neither header still returns
    // true, with headerType_ None, so Valid() is false.
    Bytes magic = file->read(start, 4);
    if (hasText(magic, 0, "ADIF"))
      readADIF(*file, start);
    else if (!magic.empty() && magic[0] == 0xFF)
      readADTS(*file, start);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TAACfile::readADIF(InputFile& file, int64_t start) {
  headerType_ = HeaderType::ADIF;
  Bytes h = file.read(start, 32);
  BitReader bits(h);
  bits.seek(32);
  // Where the next fields start depends on the flag bit just read: bit 107 when it is set, bit 35
  // otherwise.
  bits.seek(bits.read(1) ? 107 : 35);
  vbr_ = bits.read(1) == 1;
  bitRate_ = static_cast<int>(bits.read(23));
  bits.skip(vbr_ ? 8 : 28);  // program config count, buffer fullness, element tag
  profile_ = static_cast<int>(bits.read(2));
  sampleRate_ = kRates[bits.read(4)];
  channels_ = static_cast<int>(bits.read(4) + bits.read(4) + bits.read(4) + bits.read(2));
  audioBytes_ = fileSize_ - start - tags_.TrailingSize();
}

void TAACfile::readADTS(InputFile& file, int64_t start) {
  const int64_t end = fileSize_ - tags_.TrailingSize();
  int64_t pos = start;
  int64_t walked = 0;
  Bytes block;
  int64_t blockStart = 0;
  // Gives the seven header bytes at `at` from the cached block, reading a new block from `at` when
  // they fall outside it; false when fewer than seven bytes remain there.
  auto header = [&](int64_t at, Bytes& out) {
    if (at < blockStart || at + kAdtsHeader > blockStart + static_cast<int64_t>(block.size())) {
      blockStart = at;
      block = file.read(at, kWalkBlock);
    }
    if (at + kAdtsHeader > blockStart + static_cast<int64_t>(block.size())) return false;
    auto first = block.begin() + (at - blockStart);
    out.assign(first, first + kAdtsHeader);
    return true;
  };
  Bytes h;
  int64_t firstLength = 0;
  while (pos + kAdtsHeader <= end && header(pos, h)) {
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) break;
    // The 13-bit frame length, header included, spread over h[3] to h[5]: h[3]=0x01, h[4]=0x00,
    // h[5]=0x20 give 2048 + 0 + 1 = 2049.
    const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
    // A length below the header's own size is no frame, and a zero would never move pos on.
    if (length < kAdtsHeader) break;
    if (frames_ == 0) {
      headerType_ = HeaderType::ADTS;
      mpegVersion_ = (h[1] & 0x08) ? 2 : 4;
      profile_ = h[2] >> 6;
      sampleRate_ = kRates[(h[2] >> 2) & 0x0F];
      channels_ = ((h[2] & 1) << 2) | (h[3] >> 6);
      // An 11-bit field with every bit set marks the stream variable.
      vbr_ = (((h[5] & 0x1F) << 6) | (h[6] >> 2)) == 0x7FF;
      firstLength = length;
    }
    ++frames_;
    walked += length;
    pos += length;
  }
  // Every frame is walked, for the length: a stream marked constant may still
  // vary from frame to frame. Its bit rate is judged from the first frame.
  if (frames_ > 0)
    bitRate_ = vbr_ ? roundedInt(sampleRate_ * (double(walked) * 8 / 1024 / double(frames_)))
                    : roundedInt(sampleRate_ * (double(firstLength) * 8 / 1024));
  // True only when the walk stopped for lack of room for another header, not at a broken frame or
  // a short read.
  walkedToEnd_ = pos + kAdtsHeader > end;
  // Counts every byte from the first frame to the trailing tags, damaged stretches included.
  audioBytes_ = end - start;
}

double TAACfile::Duration() const {
  // Each ADTS frame decodes to 1024 samples; a walk that met damage midway
  // counts a constant stream by its bytes instead.
  if (headerType_ == HeaderType::ADTS && (vbr_ || walkedToEnd_) && sampleRate_ > 0)
    return double(frames_) * 1024 / sampleRate_;
  // ADIF, and a constant ADTS stream cut short: bytes over bit rate, so 1,000,000 bytes at 128000
  // bit/s last 62.5 s.
  return bitRate_ > 0 ? double(audioBytes_) * 8 / bitRate_ : 0;
}

// A first ADTS frame of 372 bytes at 44100 Hz gives 44100 × 372 × 8 / 1024 ≈ 128166 bit/s, shown
// as 128.
int TAACfile::displayBitRate() const { return roundedInt(bitRate_ / 1000.0); }

}  // namespace sondrel::formats
