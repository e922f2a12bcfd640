#include "formats/ogg_flac.h"

#include "formats/input_file.h"
#include "formats/ogg_page.h"

namespace sondrel::formats {
namespace {

constexpr int64_t kMaxHeaderBytes = 64 << 20;
// 0x7F "FLAC", version, header count, "fLaC", block header, STREAMINFO.
constexpr size_t kStreamInfo = 17;
constexpr size_t kFirstPacketSize = kStreamInfo + 34;
constexpr uint8_t kVorbisCommentBlock = 4;

}  // namespace

void TOggFlac::Reset() {
  resetStream();
  comments_.Reset();
  samples_ = 0;
}

bool TOggFlac::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    const auto packets = readOggHeaderPackets(*file, 2, kMaxHeaderBytes);
    if (packets.empty() || packets[0].size() < kFirstPacketSize || !hasText(packets[0], 0, "\x7F" "FLAC") ||
        !hasText(packets[0], 9, "fLaC"))
      return true;
    BitReader info(ByteView(packets[0]).subspan(kStreamInfo + 10));
    sampleRate_ = static_cast<int>(info.read(20));
    channels_ = static_cast<int>(info.read(3)) + 1;
    bitsPerSample_ = static_cast<int>(info.read(5)) + 1;
    const uint64_t total = uint64_t(info.read(4)) << 32 | info.read(32);
    // The comment block is the second header packet, a metadata block with
    // its 4-byte header.
    if (packets.size() > 1 && packets[1].size() >= 4 && (packets[1][0] & 0x7F) == kVorbisCommentBlock)
      comments_.Parse(ByteView(packets[1]).subspan(4));
    // STREAMINFO may leave the count open; the last page's granule is it.
    samples_ = total > 0 ? total : lastOggGranule(*file, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<TagSummary> TOggFlac::tagsPresent() const {
  if (!comments_.HasComments()) return {};
  return {summarize(comments_)};
}

}  // namespace sondrel::formats
