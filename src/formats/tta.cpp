/*
 * Reads a TTA file's tags and the 22 bytes after its ID3v2 tag, then fills in the stream fields
 * from that header's little-endian values.
 */
#include "formats/tta.h"

#include "formats/input_file.h"
#include "formats/lossless_ratio.h"

namespace sondrel::formats {

void TTTA::Reset() {
  resetStreamAndTags();
  valid_ = false;
  audioFormat_ = 0;
  samples_ = 0;
}

double TTTA::Ratio() const { return losslessRatio(fileSize_, samples_, channels_, bitsPerSample_); }

bool TTTA::Read(const std::string& path) {
  Reset();
  try {
    const std::optional<Bytes> header = openAndReadHeader(path, 22);
    if (!header) return false;
    const Bytes& h = *header;
    // A file that opens but lacks the TTA1 mark still returns true with Valid false, so the tags
    // already read can still be used.
    if (!hasText(h, 0, "TTA1")) return true;
    valid_ = true;
    audioFormat_ = le16(h, 4);
    channels_ = le16(h, 6);
    bitsPerSample_ = le16(h, 8);
    sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(h, 10), 0x7FFFFFFF));
    samples_ = le32(h, 14);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
