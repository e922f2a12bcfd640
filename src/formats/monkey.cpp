/*
 * Reads the tags and the stream header of a Monkey's Audio file and derives its sample count. Tags
 * are read first, and the "MAC " marker is expected right after any ID3v2 tag. Versions below 3980
 * use a fixed header right after the marker. Later versions put a descriptor first, whose own
 * length field says where the header starts. A missing marker or a short header still returns true
 * with zeroed fields, so Valid rejects it. Only a failed open, a failed tag read or an exception
 * returns false.
 */
#include "formats/monkey.h"

#include "formats/input_file.h"
#include "formats/lossless_ratio.h"

namespace sondrel::formats {

void TMonkey::Reset() {
  resetStreamAndTags();
  version_ = compressionLevel_ = 0;
  samples_ = 0;
}

double TMonkey::Ratio() const { return losslessRatio(fileSize_, samples_, channels_, bitsPerSample_); }

bool TMonkey::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file || !tags_.Read(*file, path)) return false;
    // The ID3v2 tag size is 0 when the file has none, so the marker is then looked for at offset
    // 0.
    const int64_t start = tags_.id3v2.Size();
    Bytes head;
    if (!file->readExact(start, 6, head) || !hasText(head, 0, "MAC ")) return true;
    version_ = le16(head, 4);
    uint32_t totalFrames = 0, finalBlocks = 0, blocksPerFrame = 0;
    if (version_ < 3980) {
      Bytes h = file->read(start + 6, 30);
      if (h.size() < 26) return true;
      compressionLevel_ = le16(h, 0);
      uint16_t flags = le16(h, 2);
      channels_ = le16(h, 4);
      sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(h, 6), 0x7FFFFFFF));
      totalFrames = le32(h, 18);
      finalBlocks = le32(h, 22);
      // Flag bit 0 gives 8-bit samples and bit 3 gives 24-bit; neither gives 16.
      bitsPerSample_ = (flags & 1) ? 8 : (flags & 8) ? 24 : 16;
      // Blocks per frame depend on the version. Files from 3800 upward at compression level 4000
      // take the 3900 value.
      if (version_ >= 3950)
        blocksPerFrame = 294912;
      else if (version_ >= 3900 || (version_ >= 3800 && compressionLevel_ == 4000))
        blocksPerFrame = 73728;
      else
        blocksPerFrame = 9216;
    } else {
      Bytes descriptor;
      if (!file->readExact(start, 52, descriptor)) return true;
      // The descriptor length comes from the file but is never taken below 52, so the header is
      // never read from inside the descriptor. The header read is capped at 24 bytes.
      const int64_t descriptorBytes = std::max<uint32_t>(le32(descriptor, 8), 52);
      const int64_t headerBytes = std::min<uint32_t>(le32(descriptor, 12), 24);
      Bytes h = file->read(start + descriptorBytes, headerBytes);
      if (h.size() < 24) return true;
      compressionLevel_ = le16(h, 0);
      blocksPerFrame = le32(h, 4);
      finalBlocks = le32(h, 8);
      totalFrames = le32(h, 12);
      bitsPerSample_ = le16(h, 16);
      channels_ = le16(h, 18);
      sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(h, 20), 0x7FFFFFFF));
    }
    // Widened before multiplying so 32-bit values cannot overflow. Ten frames of 73728 blocks with
    // 1000 in the last give 9 * 73728 + 1000 = 664552. Zero frames leave samples_ at 0, which
    // Valid rejects.
    if (totalFrames != 0) samples_ = uint64_t(totalFrames - 1) * blocksPerFrame + finalBlocks;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
