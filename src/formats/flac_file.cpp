/*
 * Reads and rewrites the metadata of a FLAC stream that may sit behind an ID3v2 tag. readStream
 * walks from STREAMINFO through the metadata blocks, recording each block's type, offset and
 * length in blocks_; when asked, it parses the first Vorbis comment block into fields_ and
 * extras_. Write repeats the walk without comments, so values set through SetTag survive, then
 * builds a new metadata run and hands it to rewriteFile. Valid needs the signature and non-zero
 * rate, channels, bits and sample count. Write also needs metadataValid_, which is set only by a
 * walk that reaches the last-block flag.
 */
#include "formats/flac_file.h"

#include "formats/file_rewrite.h"
#include "formats/input_file.h"
#include "formats/text_encoding.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {
namespace {

constexpr int kStreamInfo = 0, kPadding = 1, kVorbisComment = 4, kPicture = 6;
constexpr int64_t kRebuildPadding = 4096;
constexpr int64_t kMaxBlockLength = 0xFFFFFF;
constexpr std::string_view kDefaultVendor = "reference libFLAC 1.1.0 20030126";

// Matching ignores case; the result indexes kFieldNames and fields_ alike, or is -1 for names not
// in the list.
int fieldIndex(std::string_view name) {
  for (size_t i = 0; i < TFLACfile::kFieldNames.size(); ++i)
    if (equalsIgnoreCase(TFLACfile::kFieldNames[i], name)) return static_cast<int>(i);
  return -1;
}

// The first byte holds the last-block flag in its top bit and the type below it, followed by a
// 24-bit big-endian length. Callers keep the length within kMaxBlockLength, since higher bits are
// dropped.
Bytes blockHeader(int type, bool last, int64_t length) {
  Bytes h;
  h.push_back(static_cast<uint8_t>((last ? 0x80 : 0) | type));
  h.push_back(static_cast<uint8_t>(length >> 16));
  h.push_back(static_cast<uint8_t>(length >> 8));
  h.push_back(static_cast<uint8_t>(length));
  return h;
}

}  // namespace

// Clears only what the walk of the file fills. The tag fields stay, so Write can re-read the
// layout without losing edited values.
void TFLACfile::resetFileLayout() {
  resetStream();
  id3v2_.Reset();
  samples_ = 0;
  streamStart_ = streamInfoEnd_ = audioOffset_ = 0;
  signature_ = false;
  metadataValid_ = false;
  blocks_.clear();
}

void TFLACfile::Reset() {
  resetFileLayout();
  for (auto& f : fields_) f.clear();
  extras_.clear();
  vendor_.clear();
  hasComments_ = false;
}

const std::string& TFLACfile::GetTag(std::string_view name) const {
  // A static empty string keeps the returned reference valid for unknown names.
  static const std::string kEmpty;
  int i = fieldIndex(name);
  return i < 0 ? kEmpty : fields_[static_cast<size_t>(i)];
}

void TFLACfile::SetTag(std::string_view name, std::string_view value) {
  int i = fieldIndex(name);
  if (i >= 0) fields_[static_cast<size_t>(i)] = value;
}

bool TFLACfile::Read(const std::string& path) {
  // A full Reset comes before reading, so fields of an earlier file never mix with this one.
  Reset();
  return readStream(path, true) && Valid();
}

bool TFLACfile::readStream(const std::string& path, bool parseComments) {
  resetFileLayout();
  try {
    auto file = openFile(path);
    if (!file) return false;
    id3v2_.Read(*file);
    // The stream starts after any ID3v2 tag. The 42 bytes read are the 4-byte signature, the
    // 4-byte block header and the 34-byte STREAMINFO body.
    streamStart_ = id3v2TagSize(*file);
    Bytes head;
    // Returning true without the signature still leaves Valid() false, so Read returns false.
    if (!file->readExact(streamStart_, 42, head) || !hasText(head, 0, "fLaC")) return true;
    signature_ = true;
    if ((head[4] & 0x7F) != kStreamInfo) return true;
    const int64_t infoLength = be24(head, 5);
    if (infoLength < 34) return true;
    ByteView info = ByteView(head).subspan(8);
    // Rate is the top 20 bits of three bytes, and channels come from three bits plus one. Bits per
    // sample take five bits across bytes 12 and 13, plus one. The sample count is 36 bits: the low
    // nibble of byte 13 and four more bytes.
    sampleRate_ = static_cast<int>(be24(info, 10) >> 4);
    channels_ = ((info[12] >> 1) & 7) + 1;
    bitsPerSample_ = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
    samples_ = (uint64_t(info[13] & 0x0F) << 32) | be32(info, 14);
    // End of STREAMINFO is the stream start plus the 4-byte signature, the 4-byte header and the
    // block length.
    streamInfoEnd_ = streamStart_ + 8 + infoLength;
    int64_t pos = streamInfoEnd_;
    bool last = head[4] & 0x80;
    bool commentsSeen = false;
    while (!last) {
      Bytes h;
      if (!file->readExact(pos, 4, h)) return true;  // metadata runs past the end
      last = h[0] & 0x80;
      const int type = h[0] & 0x7F;
      const int64_t length = be24(h, 1);
      // A damaged block (a type no encoder writes) ends what can be read of
      // the metadata: the stream and the comments before it stand, but the
      // file is not rewritten. A block past the end of the file means the
      // file is cut off before its audio.
      if (type > kPicture) return true;
      if (pos + 4 + length > fileSize_) {
        // A zero sample count makes Valid() false for a file cut off inside its metadata.
        samples_ = 0;
        return true;
      }
      blocks_.push_back(Block{type, pos, length});
      // Only the first comment block is parsed. Later ones are still listed in blocks_, and Write
      // drops them.
      if (type == kVorbisComment && parseComments && !commentsSeen) {
        commentsSeen = true;
        TVorbisComment comments;
        comments.Parse(file->read(pos + 4, length));
        vendor_ = comments.Vendor();
        std::array<bool, kFieldNames.size()> filled{};
        for (const auto& item : comments.ItemList()) {
          int i = fieldIndex(item.first);
          // A repeated known name keeps its first value in fields_. The repeats join extras_
          // alongside names not in the list.
          if (i >= 0 && !filled[static_cast<size_t>(i)]) {
            filled[static_cast<size_t>(i)] = true;
            fields_[static_cast<size_t>(i)] = item.second;
          } else {
            extras_.push_back(item);
          }
        }
        hasComments_ = comments.HasComments();
      }
      pos += 4 + length;
    }
    // Audio begins right after the block that carries the last-block flag.
    audioOffset_ = pos;
    metadataValid_ = true;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<TagSummary> TFLACfile::tagsPresent() const {
  std::vector<TagSummary> tags;
  if (hasComments_)
    tags.push_back({"Vorbis", Title(), Artist(), Album(), Date(), Genre(), Comment(), trackNumberValue(TrackString())});
  if (id3v2_.Present()) tags.push_back(summarize(id3v2_));
  return tags;
}

bool TFLACfile::Valid() const {
  return signature_ && channels_ > 0 && sampleRate_ > 0 && bitsPerSample_ > 0 && samples_ > 0;
}

double TFLACfile::Ratio() const {
  // Percent of the file size over the raw PCM size. For example, 2,646,000 stereo 16-bit samples
  // make 10,584,000 bytes, and a 5,292,000-byte file gives 50.
  double pcm = double(samples_) * channels_ * bitsPerSample_ / 8;
  return pcm > 0 ? double(fileSize_) / pcm * 100 : 0;
}

std::string TFLACfile::ChannelModeName() const {
  if (channels_ == 1) return "Mono";
  if (channels_ == 2) return "Stereo";
  return "Multi Channel";
}

bool TFLACfile::Write(const std::string& path, bool allFields, std::string* why) {
  try {
    // Reading without comments refreshes the block layout from disk while keeping fields_ and
    // extras_ as edited.
    if (!readStream(path, false) || !Valid() || !metadataValid_) return false;

    TVorbisComment::Items items;
    // The first 20 fields are always written. With allFields the fields from 21 on follow, then
    // index 20, then extras whose name is not empty after trimControl.
    const size_t firstFields = 20;
    auto add = [&](size_t i) {
      if (!fields_[i].empty()) items.emplace_back(std::string(kFieldNames[i]), fields_[i]);
    };
    for (size_t i = 0; i < firstFields; ++i) add(i);
    if (allFields) {
      for (size_t i = 21; i < kFieldNames.size(); ++i) add(i);
      add(20);  // LYRICS after the others
      for (const auto& extra : extras_)
        if (!trimControl(extra.first).empty()) items.push_back(extra);
    }
    // An empty vendor is replaced by kDefaultVendor.
    Bytes body = TVorbisComment::Render(vendor_.empty() ? kDefaultVendor : std::string_view(vendor_), items, false);
    // A comment body over 24 bits of length cannot fit a block header, and the write is abandoned.
    if (static_cast<int64_t>(body.size()) > kMaxBlockLength) return false;

    // The new metadata: every block but comments and padding, in file order,
    // with the new comment block where the old one stood (else at the end),
    // then one padding block.
    auto file = InputFile::open(path);
    if (!file) return false;
    Bytes blocks;
    bool commentPlaced = false;
    for (const auto& block : blocks_) {
      if (block.type == kPadding) continue;
      if (block.type == kVorbisComment) {
        if (commentPlaced) continue;
        commentPlaced = true;
        Bytes h = blockHeader(kVorbisComment, false, static_cast<int64_t>(body.size()));
        blocks.insert(blocks.end(), h.begin(), h.end());
        blocks.insert(blocks.end(), body.begin(), body.end());
        continue;
      }
      Bytes raw;
      if (!file->readExact(block.offset, 4 + block.length, raw)) return false;
      raw[0] &= 0x7F;
      blocks.insert(blocks.end(), raw.begin(), raw.end());
    }
    if (!commentPlaced) {
      Bytes h = blockHeader(kVorbisComment, false, static_cast<int64_t>(body.size()));
      blocks.insert(blocks.end(), h.begin(), h.end());
      blocks.insert(blocks.end(), body.begin(), body.end());
    }
    // Space between STREAMINFO and the audio. For example, with 8192 bytes available and 3000
    // bytes of new blocks, needed is 3004 and padding is 5188, so the audio keeps its offset. When
    // needed exceeds available, 4096 bytes of padding are added and the audio moves.
    const int64_t available = audioOffset_ - streamInfoEnd_;
    const int64_t needed = static_cast<int64_t>(blocks.size()) + 4;
    // The padding takes up the change when it can, so the audio stays where it is.
    const bool keepsSize = needed <= available && available - needed <= kMaxBlockLength;
    const int64_t padding = keepsSize ? available - needed : kRebuildPadding;
    Bytes padHeader = blockHeader(kPadding, true, padding);
    blocks.insert(blocks.end(), padHeader.begin(), padHeader.end());
    blocks.resize(blocks.size() + static_cast<size_t>(padding), 0);

    Bytes infoHeader;
    if (!file->readExact(streamStart_ + 4, 1, infoHeader)) return false;
    infoHeader[0] &= 0x7F;  // blocks follow STREAMINFO now
    // Also when the metadata keeps its size the whole file is written anew:
    // overwriting it in place could be cut off halfway by a kill or a crash.
    const int64_t infoHeaderAt = streamStart_ + 4, infoEnd = streamInfoEnd_, audio = audioOffset_;
    // The reading handle is closed before rewriteFile opens the file again.
    file.reset();
    const bool ok = rewriteFile(
        path,
        [&](InputFile& in, std::ostream& out) {
          // A size different from the one read by the walk means the file changed since, and the
          // writer refuses.
          if (in.size() != fileSize_ || !copyRange(in, 0, infoHeaderAt, out)) return false;
          out.put(static_cast<char>(infoHeader[0]));
          if (!copyRange(in, infoHeaderAt + 1, infoEnd, out)) return false;
          out.write(reinterpret_cast<const char*>(blocks.data()), static_cast<std::streamsize>(blocks.size()));
          return copyRange(in, audio, in.size(), out);
        },
        why);
    // hasComments_ now follows what was written; an empty item list means no comments remain.
    if (ok) hasComments_ = !items.empty();
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
