/*
 * Reads an Ogg Opus file's first two header packets. It takes the channel count, pre-skip and
 * input rate from OpusHead, parses the Vorbis comments after the OpusTags magic, and counts
 * decoded samples from the last page's granule position.
 */
#include "formats/ogg_opus.h"

#include "formats/input_file.h"
#include "formats/ogg_page.h"

namespace sondrel::formats {
namespace {

// A cover image can make the tag packet large; the file bounds it too.
constexpr int64_t kMaxHeaderBytes = 64 << 20;
constexpr size_t kHeadSize = 19;

}  // namespace

void TOggOpus::Reset() {
  resetStream();
  comments_.Reset();
  samples_ = 0;
  inputSampleRate_ = 0;
}

bool TOggOpus::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    const auto packets = readOggHeaderPackets(*file, 2, kMaxHeaderBytes);
    // A file that opens but lacks OpusHead still returns true with channels left at zero, so
    // Valid() reports it as not Opus.
    if (packets.empty() || packets[0].size() < kHeadSize || !hasText(packets[0], 0, "OpusHead")) return true;
    const Bytes& head = packets[0];
    channels_ = head[9];
    sampleRate_ = kDecodeRate;
    inputSampleRate_ = static_cast<int>(std::min<uint32_t>(le32(head, 12), 0x7FFFFFFF));
    if (packets.size() > 1 && hasText(packets[1], 0, "OpusTags")) comments_.Parse(ByteView(packets[1]).subspan(8));
    const uint64_t granule = lastOggGranule(*file, 0);
    const uint64_t preSkip = le16(head, 10);
    // Example: granule 96312 with pre-skip 312 gives 96000 samples, two seconds at 48 kHz; a
    // granule at or below the pre-skip gives 0.
    samples_ = granule > preSkip ? granule - preSkip : 0;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TOggOpus::ChannelModeName() const {
  switch (channels_) {
    case 0: return "Unknown";
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Multichannel";
  }
}

std::vector<TagSummary> TOggOpus::tagsPresent() const {
  if (!comments_.HasComments()) return {};
  return {summarize(comments_)};
}

}  // namespace sondrel::formats
