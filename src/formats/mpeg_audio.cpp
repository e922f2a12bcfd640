/*
 * Reads MPEG audio. Read skips ID3v2 tags, then scans fixed-size chunks for the first frame header
 * whose computed length lands on a second valid header. It then reads any Xing, Info or VBRI
 * header and encoder delays inside that frame. The results go into frame_, vbr_ and length_, and
 * BitRate, Duration and Valid derive their figures from them and from audioStart_ and audioEnd_,
 * so those figures mean something only after Read. The static helpers turn a decoded header into
 * table bit rate, sample rate, frame length and samples per frame.
 */
#include "formats/mpeg_audio.h"

#include <cmath>
#include <cstring>

#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/rounded.h"

namespace sondrel::formats {
namespace {

// A header found at offset p is accepted only if p + length stays within kSearchLength. At the
// last offset, 1729, this still confirms frames of up to 1728 bytes.
constexpr size_t kChunk = 3458;
constexpr size_t kSearchLength = kChunk - 1;
constexpr size_t kPositions = 1730;  // the rest of the chunk is room for the longest frame

// [version][layer][index]; version 0 = 2.5, 2 = 2, 3 = 1; layer 1 = III, 2 = II, 3 = I.
constexpr int kLowerRates[3][16] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},        // III
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},        // II
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}};  // I
// Indexed like kLowerRates, in kbit/s. Bit rate indexes 0 and 15 give 0, which TableBitRate passes
// on as unknown.
constexpr int kMpeg1Rates[3][16] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},        // III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},       // II
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}};  // I
// Indexed [VersionIndex][SampleRateIndex]; the reserved version 1 and index 3 give 0, which makes
// FrameLength return 0.
constexpr int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// Taggers that put a new tag in front without taking the old one away leave
// several ID3v2 tags in a row; the audio starts after the last of them, as
// FFmpeg reads it.
int64_t afterFurtherTags(InputFile& file, int64_t start) {
  // At most 16 consecutive tags are skipped.
  for (int tags = 0; tags < 16; ++tags) {
    Bytes h;
    // The walk stops at anything that is not an ID3 header, or at a size byte with its high bit
    // set, since each size byte carries only 7 bits.
    if (!file.readExact(start, 10, h) || !hasText(h, 0, "ID3") || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) break;
    // Size bytes 00 00 02 01 give 2×128+1 = 257, plus the 10-byte header = 267; with the footer
    // flag 0x10 the result is 277.
    const int64_t size = (int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9]) + ((h[5] & 0x10) ? 20 : 10);
    // A tag that runs past the end of the file stops the walk, and start stays at that tag's
    // beginning.
    if (start + size > file.size()) break;
    start += size;
  }
  return start;
}

// Only extracts bit fields from header bytes 1 to 3 without checking them; callers test
// IsFrameHeader first.
TMPEGaudio::FrameData decode(const uint8_t* h) {
  TMPEGaudio::FrameData f;
  f.VersionIndex = (h[1] >> 3) & 3;
  f.LayerIndex = (h[1] >> 1) & 3;
  f.BitRateIndex = h[2] >> 4;
  f.SampleRateIndex = (h[2] >> 2) & 3;
  f.Padding = (h[2] >> 1) & 1;
  f.ModeIndex = h[3] >> 6;
  return f;
}

}  // namespace

// Requires the 11 sync bits, and rejects reserved version 1, layer 0, bit rate indexes 0 and 15,
// sample rate index 3 and emphasis value 2.
bool TMPEGaudio::IsFrameHeader(const uint8_t* h) {
  return h[0] == 0xFF && h[1] >= 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 && h[2] < 0xF0 &&
         h[2] > 0x0F && ((h[2] >> 2) & 3) != 3 && (h[3] & 3) != 2;
}

// Returns 0 for out-of-range layers or indexes and for the reserved version.
int TMPEGaudio::TableBitRate(const FrameData& f) {
  if (f.LayerIndex < 1 || f.LayerIndex > 3 || f.BitRateIndex > 15) return 0;
  if (f.VersionIndex == 3) return kMpeg1Rates[f.LayerIndex - 1][f.BitRateIndex];
  if (f.VersionIndex == 0 || f.VersionIndex == 2) return kLowerRates[f.LayerIndex - 1][f.BitRateIndex];
  return 0;
}

int TMPEGaudio::TableSampleRate(const FrameData& f) {
  return f.VersionIndex <= 3 && f.SampleRateIndex <= 3 ? kSampleRates[f.VersionIndex][f.SampleRateIndex] : 0;
}

int TMPEGaudio::Coefficient(const FrameData& f) {
  if (f.VersionIndex == 3) return f.LayerIndex == 3 ? 48 : 144;
  if (f.LayerIndex == 3) return 24;
  return f.LayerIndex == 2 ? 144 : 72;
}

int TMPEGaudio::SamplesPerFrame(const FrameData& f) {
  if (f.LayerIndex == 3) return 384;
  if (f.LayerIndex == 1 && f.VersionIndex != 3) return 576;
  return 1152;
}

int TMPEGaudio::PaddingSize(const FrameData& f) { return f.Padding ? (f.LayerIndex == 3 ? 4 : 1) : 0; }

uint16_t TMPEGaudio::FrameLength(const FrameData& f) {
  int rate = TableSampleRate(f);
  if (rate == 0) return 0;
  // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144×128000/44100 = 417 after truncation, and 418
  // with padding.
  int64_t length = int64_t(Coefficient(f)) * TableBitRate(f) * 1000 / rate + PaddingSize(f);
  return static_cast<uint16_t>(length);
}

void TMPEGaudio::Reset() {
  // Also clears the stream and tag state held by the base reader.
  resetStreamAndTags();
  frame_ = FrameData{};
  vbr_ = VBRData{};
  length_ = StreamLength{};
  audioStart_ = 0;
  audioEnd_ = 0;
}

// A candidate header must be confirmed by a second header exactly one frame length later, which
// filters out stray 0xFF bytes in the data.
bool TMPEGaudio::searchChunk(const uint8_t* c, size_t bytesRead) {
  for (size_t p = 0; p < kPositions; ++p) {
    // bytesRead can be short at the end of the file, and a header needs 4 bytes that were really
    // read.
    if (p + 4 > bytesRead) return false;
    if (!IsFrameHeader(c + p)) continue;
    FrameData f = decode(c + p);
    size_t length = FrameLength(f);
    // The next frame must follow, inside what was actually read.
    if (length == 0 || p + length > kSearchLength || p + length + 4 > bytesRead || !IsFrameHeader(c + p + length))
      continue;
    frame_ = f;
    frame_.Found = true;
    frame_.Position = static_cast<int64_t>(p);
    frame_.Size = static_cast<uint16_t>(length);
    // The Xing or Info tag sits after the 4-byte header and the side information: MPEG-1 stereo
    // gives 4 + 32 = 36, and MPEG-2 mono gives 4 + 9 = 13.
    size_t d = f.VersionIndex == 3 ? (f.ModeIndex == 3 ? 21 : 36) : (f.ModeIndex == 3 ? 13 : 21);
    ByteView chunk(c, kChunk);
    size_t q = p + d;
    if (hasText(chunk, q, "Xing") || hasText(chunk, q, "Info")) {
      // Fields follow in the order of their flags; the LAME tag after them.
      const uint32_t flags = be32(chunk, q + 4);
      size_t at = q + 8;
      if (flags & 1) {
        length_.Frames = be32(chunk, at);
        // A stated count of zero leaves Found false, so Duration falls back to other figures.
        length_.Found = length_.Frames > 0;
        at += 4;
      }
      if (flags & 2) at += 4;
      if (flags & 4) at += 100;
      if (flags & 8) at += 4;
      if (hasText(chunk, at, "LAME") || hasText(chunk, at, "Lavf") || hasText(chunk, at, "Lavc")) {
        // Of these 24 bits, the first 12 are the delay and the last 12 the padding: bytes 24 00 4C
        // give delay 0x240 = 576 and padding 0x04C = 76.
        const uint32_t gaps = be24(chunk, at + 21);
        length_.Delay = static_cast<int>(gaps >> 12);
        length_.Padding = static_cast<int>(gaps & 0xFFF);
      }
    }
    // Only "Xing" marks the stream as VBR; an "Info" frame leaves vbr_ empty, so BitRate uses the
    // table rate.
    if (hasText(chunk, q, "Xing")) {
      vbr_.Found = true;
      vbr_.Kind = "Xing";
      vbr_.Frames = static_cast<int32_t>(be32(chunk, q + 8));
      vbr_.Bytes = static_cast<int32_t>(be32(chunk, q + 12));
      vbr_.Scale = u8(chunk, q + 119);
    } else if (hasText(chunk, q, "VBRI")) {
      vbr_.Found = true;
      vbr_.Kind = "VBRI";
      vbr_.Scale = u8(chunk, q + 9);
      vbr_.Bytes = static_cast<int32_t>(be32(chunk, q + 10));
      vbr_.Frames = static_cast<int32_t>(be32(chunk, q + 14));
    }
    // The first confirmed frame ends the search, whether or not it carried a VBR header.
    return true;
  }
  return false;
}

bool TMPEGaudio::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    // If either tag reader fails, no scan happens, frame_ stays not found and everything is reset
    // below.
    if (tags_.id3v2.Read(*file) && tags_.id3v1.Read(*file, path)) {
      const int64_t start = afterFurtherTags(*file, tags_.id3v2.Size());
      uint8_t chunk[kChunk];
      // A chunk is searched at its first kPositions offsets only (the rest is
      // room for the frame that follows), so the next chunk starts there:
      // a frame at any offset is found.
      for (int64_t chunkStart = start;; chunkStart += kPositions) {
        Bytes data = file->read(chunkStart, kChunk);
        // Zeroing keeps the bytes of the previous chunk out of a short final read.
        std::memset(chunk, 0, kChunk);
        if (!data.empty()) std::memcpy(chunk, data.data(), data.size());
        if (searchChunk(chunk, data.size())) {
          // searchChunk gives an offset within the chunk; adding chunkStart makes it a position in
          // the file.
          frame_.Position += chunkStart;
          audioStart_ = frame_.Position;
          // The end excludes the trailing ID3v1 tag bytes that TagTotalSize reports.
          audioEnd_ = fileSize_ - tags_.id3v1.TagTotalSize();
          break;
        }
        // A short read means the end of the file was reached, so there is no further chunk to
        // search.
        if (data.size() < kChunk) break;
      }
    }
    // An MPEG file without a recognisable frame reports no tags either.
    if (!frame_.Found) {
      // This also clears the tags already read, so such a file reports nothing, yet Read still
      // returns true.
      Reset();
    } else {
      sampleRate_ = TableSampleRate(frame_);
      // Mode 3 (mono) gives one channel; every other mode gives two.
      channels_ = frame_.ModeIndex == 3 ? 1 : 2;
    }
    return true;
  } catch (const std::exception&) {
    Reset();
    return false;
  }
}

int TMPEGaudio::BitRate() const {
  if (!frame_.Found) return 0;
  // Without a VBR frame count, the first frame's table rate stands for the whole stream.
  if (!vbr_.Found || vbr_.Frames <= 0) return TableBitRate(frame_);
  // 4,180,000 bytes over 10,000 frames is 418 bytes; minus 1 byte of padding that leaves 417, and
  // 417×44100/144/1000 ≈ 127.7 rounds to 128.
  double perFrame = double(vbr_.Bytes) / vbr_.Frames - PaddingSize(frame_);
  return roundedInt(perFrame * SampleRate() / Coefficient(frame_) / 1000);
}

double TMPEGaudio::Duration() const {
  if (!frame_.Found) return 0;
  // A stated frame count gives the decoded length exactly, less the samples
  // the encoder added before and after the audio.
  if (length_.Found && SampleRate() > 0) {
    // 1000 frames × 1152 − 576 delay − 1152 padding = 1,150,272 samples, which is about 26.08 s at
    // 44100 Hz.
    const int64_t samples = int64_t(length_.Frames) * SamplesPerFrame(frame_) - length_.Delay - length_.Padding;
    return samples > 0 ? double(samples) / SampleRate() : 0;
  }
  // For MPEG-1 Layer III, 144×8 = 1152 samples a frame, so 1000 frames at 44100 Hz give about 26.1
  // s.
  if (vbr_.Found && vbr_.Frames > 0) return double(vbr_.Frames) * Coefficient(frame_) * 8 / SampleRate();
  int rate = TableBitRate(frame_);
  // The last resort is audio bytes at the table rate: 4,000,000 bytes at 128 kbit/s gives 250 s.
  return rate > 0 ? double(audioEnd_ - audioStart_) * 8 / (rate * 1000.0) : 0;
}

bool TMPEGaudio::Valid() const {
  // A stream is valid only with a found frame, a bit rate from 8 to 448 kbit/s and at least 0.1 s
  // of audio.
  auto rate = static_cast<uint16_t>(BitRate());
  return frame_.Found && rate >= 8 && rate <= 448 && Duration() >= 0.1;
}

std::string TMPEGaudio::ChannelModeName() const {
  static const char* const kNames[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
  // Mode indexes above 4 map to "Unknown".
  return kNames[frame_.ModeIndex <= 4 ? frame_.ModeIndex : 4];
}

}  // namespace sondrel::formats
