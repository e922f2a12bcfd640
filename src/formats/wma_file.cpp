#include "formats/wma_file.h"

#include <algorithm>
#include <array>

#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

using Guid = std::array<uint8_t, 16>;

// GUIDs as stored: the first three groups little-endian.
constexpr Guid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool isGuid(ByteView b, size_t off, const Guid& guid) {
  return fits(b, off, 16) && std::equal(guid.begin(), guid.end(), b.begin() + static_cast<std::ptrdiff_t>(off));
}

std::string utf16Field(ByteView b, size_t& pos, size_t length) {
  ByteView raw = sub(b, pos, length);
  pos += length;
  std::string text = utf16ToUtf8(raw, false);
  auto zero = text.find('\0');
  return trimControl(zero == std::string::npos ? text : text.substr(0, zero));
}

// Objects in the header are read up to this size; audio streams keep their
// properties small, and the header holds nothing larger that we use.
constexpr int64_t kMaxObject = 1 << 20;

}  // namespace

void TWMAfile::Reset() {
  resetStream();
  maxBitRate_ = bytesPerSecond_ = 0;
  statedDuration_ = 0;
  formatTag_ = 0;
  title_.clear();
  author_.clear();
  copyright_.clear();
  description_.clear();
  attributes_.reset();
}

bool TWMAfile::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    Bytes head;
    if (!file->readExact(0, 30, head) || !isGuid(head, 0, kHeader)) return true;
    const int64_t headerEnd = std::min<int64_t>(int64_t(le64(head, 16) & 0x7FFFFFFFFFFFFFFF), fileSize_);
    const uint32_t objects = le32(head, 24);
    int64_t pos = 30;
    bool audioSeen = false;
    for (uint32_t i = 0; i < objects && pos + 24 <= headerEnd; ++i) {
      Bytes objectHead;
      if (!file->readExact(pos, 24, objectHead)) break;
      const int64_t size = le32(objectHead, 16);
      if (size < 24) break;
      if (isGuid(objectHead, 0, kFileProperties)) {
        Bytes o;
        if (file->readExact(pos, 104, o)) {
          maxBitRate_ = le32(o, 100);
          // The play duration (100 ns units) includes the preroll (ms) that
          // players skip; a broadcast file (flag 1) states none.
          const uint64_t play = le64(o, 64), preroll = le64(o, 80);
          const bool broadcast = le32(o, 88) & 1;
          const double seconds = double(play) / 1e7 - double(preroll) / 1e3;
          if (!broadcast && play > 0 && seconds > 0 && seconds < 1e9) statedDuration_ = seconds;
        }
      } else if (isGuid(objectHead, 0, kStreamProperties) && !audioSeen) {
        Bytes o = file->read(pos, std::min<int64_t>(size, 90));
        if (isGuid(o, 24, kAudioMedia)) {
          audioSeen = true;
          formatTag_ = le16(o, 78);
          channels_ = le16(o, 80);
          sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(o, 82), 0x7FFFFFFF));
          bytesPerSecond_ = le32(o, 86);
        }
      } else if (isGuid(objectHead, 0, kContentDescription)) {
        Bytes o = file->read(pos, std::min(size, kMaxObject));
        size_t p = 34;
        uint16_t lengths[5] = {le16(o, 24), le16(o, 26), le16(o, 28), le16(o, 30), le16(o, 32)};
        title_ = utf16Field(o, p, lengths[0]);
        author_ = utf16Field(o, p, lengths[1]);
        copyright_ = utf16Field(o, p, lengths[2]);
        description_ = utf16Field(o, p, lengths[3]);
      }
      pos += size;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWMAfile::Valid() const {
  // No upper bound on the rates: WMA Standard reaches 320 kbit/s exactly,
  // and the Professional and Lossless codecs go well beyond.
  return maxBitRate_ > 0 && (channels_ == 1 || channels_ == 2) && sampleRate_ >= 8000 && sampleRate_ <= 96000 &&
         bytesPerSecond_ > 0;
}

std::vector<TagSummary> TWMAfile::tagsPresent() const {
  if (!attributes_) return {};
  const WMAAttributes& a = *attributes_;
  // "6/15" is track 6 of 15.
  auto track = parseInteger(std::string_view(a.TrackNumber).substr(0, a.TrackNumber.find('/')));
  return {{"WMA", a.Title, a.Author, a.AlbumTitle, a.Year, a.Genre, a.Description,
           track && *track > 0 && *track < 65536 ? static_cast<unsigned>(*track) : 0}};
}

int TWMAfile::BitRate() const { return Valid() ? static_cast<int>(bytesPerSecond_ * 8 / 1000) : 0; }

double TWMAfile::Duration() const {
  if (!Valid()) return 0;
  // The size over the maximum bit rate overstates a file that does not use
  // its whole rate; it only stands in when the header states no duration.
  if (statedDuration_ <= 0) return double(fileSize_) * 8 / maxBitRate_;
  // WMA Standard decodes one frame less than the header's duration counts:
  // the first frame only primes the overlapping transform. Its length
  // follows the rate (512 samples up to 16 kHz, doubling up to 4096).
  if (formatTag_ == 0x160 || formatTag_ == 0x161) {
    const int frame = sampleRate_ <= 16000 ? 512 : sampleRate_ <= 22050 ? 1024 : sampleRate_ <= 48000 ? 2048 : 4096;
    return std::max(0.0, statedDuration_ - double(frame) / sampleRate_);
  }
  return statedDuration_;
}

std::string TWMAfile::ChannelModeName() const {
  switch (channels_) {
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Unknown";
  }
}

}  // namespace sondrel::formats
