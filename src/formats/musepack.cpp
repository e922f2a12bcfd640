/*
 * Reads a Musepack header after any ID3v2 tag. A stream version 8 file ("MPCK") is walked packet
 * by packet in readVersion8 until its stream header, while versions 7, 71 and 4 to 6 are decoded
 * from the first 32 bytes. Read then reads the ID3v1 and APE tags, whose sizes audioBytes
 * subtracts when BitRate has to compute a rate. Samples and Duration count whole frames of 1152
 * samples, except for version 8, which stores a sample count. An unrecognised header still returns
 * true, with streamVersion_ left at 0 and no trailing tags read.
 */
#include "formats/musepack.h"

#include <algorithm>
#include <cmath>

#include "formats/input_file.h"
#include "formats/rounded.h"

namespace sondrel::formats {
namespace {

constexpr int kRates[4] = {44100, 48000, 37800, 32000};
constexpr int kFrameSamples = 1152;
// The version 8 stream header is searched for only within the first 64 KiB after the ID3v2 tag.
constexpr int64_t kMaxPacketSearch = 1 << 16;

// Variable-length size of stream version 8: 7 bits a byte, high bit = more.
bool readVarint(ByteView b, size_t& pos, uint64_t& value) {
  // Bytes 0x81 0x05 give (1<<7)|5 = 133. Running out of data, or nine bytes without an end, gives
  // false.
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (pos >= b.size()) return false;
    uint8_t c = b[pos++];
    value = (value << 7) | (c & 0x7F);
    if (!(c & 0x80)) return true;
  }
  return false;
}

}  // namespace

void TMPEGplus::Reset() {
  resetStreamAndTags();
  streamVersion_ = channelMode_ = storedBitRate_ = 0;
  frameCount_ = 0;
  samples8_ = 0;
  streamSamples8_ = 0;
}

bool TMPEGplus::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    if (!tags_.id3v2.Read(*file)) return false;
    if (fileSize_ <= 0) return false;
    const int64_t start = tags_.id3v2.Size();
    Bytes h = file->read(start, 32);
    // Padding to 32 bytes makes a short file read as zeros rather than index past the data.
    h.resize(32, 0);
    const uint32_t word0 = le32(h, 0), word1 = le32(h, 4);
    if (hasText(h, 0, "MPCK")) {
      if (!readVersion8(*file, start)) return true;
    } else {
      // The two accepted signature words select versions 7 and 71 and must match in full.
      if (word0 == 0x072B504D) {
        streamVersion_ = 7;
      } else if (word0 == 0x172B504D) {
        streamVersion_ = 71;
      } else {
        // Stream versions 4 to 6 have no signature: the version is ten bits
        // of the first word, and the rate is always 44100 Hz.
        const uint32_t version = (word0 >> 11) & 0x3FF;
        if (version < 4 || version > 6) return true;
        streamVersion_ = static_cast<int>(version);
      }
      // For versions 7 and up, the low two bits of byte 10 pick from kRates.
      sampleRate_ = streamVersion_ >= 7 ? kRates[h[10] & 3] : 44100;
      channels_ = 2;
      if (streamVersion_ >= 7)
        channelMode_ = (h[11] & 0x40) ? 2 : 1;
      else
        channelMode_ = (h[2] & 0x7F) ? 2 : 1;
      // Version 4 keeps the frame count in the high 16 bits of the second word.
      frameCount_ = streamVersion_ == 4 ? word1 >> 16 : word1;
      // Only versions 4 and 5 store a bit rate, in the top 9 bits; for the others BitRate computes
      // one.
      storedBitRate_ = streamVersion_ == 4 || streamVersion_ == 5 ? static_cast<int>(word0 >> 23) : 0;
    }
    tags_.id3v1.Read(*file, path);
    tags_.ape.Read(*file);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Packets begin after the 4-byte magic. Each has a two-letter key and a varint size that includes
// the key and size bytes, which is why the size may not be smaller than pos − packetStart.
bool TMPEGplus::readVersion8(InputFile& file, int64_t start) {
  Bytes data = file.read(start, kMaxPacketSearch);
  ByteView b = data;
  size_t pos = 4;
  while (fits(b, pos, 3)) {
    const size_t packetStart = pos;
    const bool header = hasText(b, pos, "SH");
    const bool audio = hasText(b, pos, "AP") || hasText(b, pos, "SE");
    pos += 2;
    uint64_t size = 0;
    if (!readVarint(b, pos, size) || size < pos - packetStart) return false;
    // An audio packet before any stream header means there is no header to read.
    if (audio) return false;
    if (header) {
      // Skips the 4-byte CRC; the byte after it must be stream version 8.
      size_t p = pos + 4;  // CRC
      if (u8(b, p) != 8) return false;
      ++p;
      uint64_t samples = 0, silence = 0;
      if (!readVarint(b, p, samples) || !readVarint(b, p, silence) || !fits(b, p, 2)) return false;
      streamVersion_ = 8;
      // samples8_ drops the leading silence, with 0 if silence exceeds the total, while
      // streamSamples8_ keeps the full count, capped at 2^48.
      samples8_ = samples > silence ? samples - silence : 0;
      streamSamples8_ = std::min<uint64_t>(samples, uint64_t(1) << 48);
      sampleRate_ = kRates[(b[p] >> 5) & 3];
      // The channel count is stored minus one in the upper nibble.
      channels_ = (b[p + 1] >> 4) + 1;
      channelMode_ = channels_ == 2 ? ((b[p + 1] & 0x08) ? 2 : 1) : 0;
      // Rounded up to whole frames: 2000 samples give 2 frames.
      frameCount_ = static_cast<uint32_t>(std::min<uint64_t>((samples8_ + kFrameSamples - 1) / kFrameSamples, 0xFFFFFFFF));
      return true;
    }
    // A packet reaching past what was read ends the search with failure.
    if (size > b.size() - packetStart) return false;
    pos = packetStart + size;
  }
  return false;
}

uint64_t TMPEGplus::Samples() const {
  return streamVersion_ == 8 ? samples8_ : uint64_t(frameCount_) * kFrameSamples;
}

double TMPEGplus::Duration() const {
  if (streamVersion_ != 8) return secondsOf(Samples());
  // A version 8 stream decodes to every frame its encoder wrote: the stated
  // samples, delayed by the 481 samples of the synthesis filter, in whole
  // frames. That is the length a conversion of the file has.
  constexpr uint64_t kSynthesisDelay = 481;
  // 44,100 samples + 481 = 44,581, which rounds up to 39 frames, or 44,928 samples.
  return secondsOf((streamSamples8_ + kSynthesisDelay + kFrameSamples - 1) / kFrameSamples * kFrameSamples);
}

int64_t TMPEGplus::audioBytes() const {
  // 128 bytes are subtracted for the ID3v1 tag when one is present.
  return fileSize_ - tags_.id3v2.Size() - (tags_.ape.Present() ? tags_.ape.Size() : 0) -
         (tags_.id3v1.Present() ? 128 : 0);
}

int TMPEGplus::BitRate() const {
  // A stored rate is returned as it is, and a stream with no frames gives 0.
  if (storedBitRate_ != 0 || frameCount_ == 0) return storedBitRate_;
  if (streamVersion_ == 8) {
    double d = Duration();
    return d > 0 ? roundedInt(audioBytes() * 8.0 / d / 1000) : 0;
  }
  // 1,000,000 bytes at 44.1 kHz over 1000 frames: 8e6×44.1/1000/1152 = 306.25, which rounds to
  // 306.
  return roundedInt(double(audioBytes()) * 8 * (sampleRate_ / 1000.0) / frameCount_ / kFrameSamples);
}

std::string TMPEGplus::ChannelModeName() const {
  // A mono stream is named Mono whatever its mode value.
  if (channels_ == 1) return "Mono";
  switch (channelMode_) {
    case 1: return "Stereo";
    case 2: return "Joint Stereo";
    default: return "Unknown";
  }
}

}  // namespace sondrel::formats
