/*
 * Reads an Ogg Vorbis file that may sit behind an ID3v2 tag. The identification header on the
 * first page gives channels, rate and nominal bit rate, the following comment packet gives the tag
 * fields, and the last granule gives the sample count. Write rebuilds the comment packet from the
 * fields and lays it out with the setup packet on new pages. It then copies the rest of the file,
 * renumbering this stream's later pages when the page count changes.
 */
#include "formats/ogg_vorbis.h"

#include <cmath>
#include <fstream>

#include "formats/file_rewrite.h"
#include "formats/input_file.h"
#include "formats/rounded.h"
#include "formats/ogg_page.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

// Header packets of a Vorbis stream are read whole up to this size; a cover
// image in the comments can make them large, the file itself bounds them too.
constexpr int64_t kMaxHeaderBytes = 64 << 20;

// Old items with these names are not carried over by Write, and only the first seven are written
// back, so PERFORMER and DESCRIPTION items are left out of the new packet.
constexpr std::string_view kMappedNames[] = {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "DATE",
                                             "GENRE", "COMMENT", "PERFORMER", "DESCRIPTION"};

bool isMapped(std::string_view name) {
  for (auto m : kMappedNames)
    if (equalsIgnoreCase(m, name)) return true;
  return false;
}

// Lays the packets out as pages from sequence number `firstSequence` on,
// as many lacing values to a page as fit.
std::vector<Bytes> paginate(const std::vector<Bytes>& packets, uint32_t serial, uint32_t firstSequence) {
  std::vector<Bytes> pages;
  OggPage page;
  page.serial = serial;
  page.sequence = firstSequence;
  Bytes body;
  bool startsContinued = false;
  bool packetEnded = false;
  // Emits the page built so far: it is flagged continued if it began mid-packet, and its granule
  // is 0 if a packet ended on it, else all ones.
  auto flush = [&](bool nextContinued) {
    page.flags = startsContinued ? 1 : 0;
    page.granule = packetEnded ? 0 : ~uint64_t(0);
    pages.push_back(renderOggPage(page, body));
    ++page.sequence;
    page.lacing.clear();
    body.clear();
    packetEnded = false;
    startsContinued = nextContinued;
  };
  for (const auto& packet : packets) {
    size_t pos = 0;
    while (true) {
      // A page holds at most 255 lacing values; a split inside a packet (pos > 0) marks the next
      // page as continued.
      if (page.lacing.size() == 255) flush(pos > 0);
      auto lace = static_cast<uint8_t>(std::min<size_t>(packet.size() - pos, 255));
      page.lacing.push_back(lace);
      body.insert(body.end(), packet.begin() + static_cast<std::ptrdiff_t>(pos),
                  packet.begin() + static_cast<std::ptrdiff_t>(pos + lace));
      pos += lace;
      // A packet whose size is a multiple of 255 ends with a zero lace, e.g. 510 bytes give laces
      // 255, 255, 0.
      if (lace < 255) {
        packetEnded = true;
        break;
      }
    }
  }
  if (!page.lacing.empty()) flush(false);
  return pages;
}

int averageKbps(int64_t bytes, double duration) {
  // One kbit/s is 125 bytes per second; e.g. 4,000,000 bytes over 250 seconds give 128.
  return duration > 0 ? roundedInt(double(bytes) / duration / 125) : 0;
}

}  // namespace

void TOggVorbis::Reset() {
  resetStream();
  id3v2_.Reset();
  nominalBitRate_ = 0;
  samples_ = 0;
  id3v2Size_ = 0;
  title_.clear();
  artist_.clear();
  album_.clear();
  year_.clear();
  genre_.clear();
  comment_.clear();
  vendor_.clear();
  track_ = 0;
  hasComments_ = false;
}

bool TOggVorbis::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    // A failed ID3v2 read fails the whole read, while a missing or non-Vorbis stream below still
    // returns true with the stream fields empty.
    if (!file || !id3v2_.Read(*file)) return false;
    id3v2Size_ = id3v2TagSize(*file);
    auto first = readOggPageHeader(*file, id3v2Size_);
    if (!first) return true;
    // The identification header is 30 bytes; a file cut inside it has none.
    Bytes ident;
    if (!file->readExact(first->offset + first->headerSize(), 30, ident) || !hasText(ident, 0, "\x01vorbis"))
      return true;
    channels_ = ident[11];
    sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(ident, 12), 0x7FFFFFFF));
    // The nominal bit rate is read as signed bits per second and truncated to kbit/s.
    nominalBitRate_ = static_cast<int>(static_cast<int32_t>(le32(ident, 20)) / 1000);

    int64_t next = 0;
    int pages = 0;
    bool boundary = false;
    // The comment packet starts on the page right after the identification page.
    auto packets = readOggPackets(*file, first->offset + first->totalSize(), 1, kMaxHeaderBytes, next, pages, boundary);
    TVorbisComment comments;
    if (!packets.empty() && hasText(packets[0], 0, "\x03vorbis")) comments.Parse(packets[0]);
    title_ = comments.Title();
    artist_ = comments.Artist();
    album_ = comments.Album();
    track_ = comments.Track();
    year_ = comments.Year();
    genre_ = comments.Genre();
    comment_ = comments.Comment();
    vendor_ = comments.Vendor();
    hasComments_ = comments.HasComments();

    samples_ = lastOggGranule(*file, id3v2Size_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

double TOggVorbis::Duration() const {
  if (samples_ > 0 && sampleRate_ > 0) return double(samples_) / sampleRate_;
  // Without a sample count the length is estimated from the stream's bytes; e.g. 1,000,000 bytes
  // at 128 kbit/s and 2 channels give 1e6 / 128 / 2 / 125 * 2 = 62.5 seconds.
  if (nominalBitRate_ > 0 && channels_ > 0)
    return double(fileSize_ - id3v2Size_) / nominalBitRate_ / channels_ / 125 * 2;
  return 0;
}

std::vector<TagSummary> TOggVorbis::tagsPresent() const {
  std::vector<TagSummary> tags;
  if (hasComments_)
    tags.push_back({"Vorbis", title_, artist_, album_, year_, genre_, comment_, track_});
  if (id3v2_.Present() && id3v2_.Size() > 0) tags.push_back(summarize(id3v2_));
  return tags;
}

int TOggVorbis::BitRate() const { return averageKbps(fileSize_ - id3v2Size_, Duration()); }

bool TOggVorbis::Valid() const {
  // A file of any length counts: a short sound effect is as real as a song.
  return (channels_ == 1 || channels_ == 2 || channels_ == 6) && sampleRate_ >= 1 && Duration() > 0 &&
         static_cast<uint16_t>(BitRate()) != 0;
}

std::string TOggVorbis::ChannelModeName() const {
  switch (channels_) {
    case 0: return "Unknown";
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Multichannel";
  }
}

bool TOggVorbis::Write(const std::string& path, std::string* why) {
  try {
    auto file = InputFile::open(path);
    if (!file) return false;
    const int64_t start = id3v2TagSize(*file);
    auto first = readOggPageHeader(*file, start);
    if (!first) return false;
    const int64_t headerStart = first->offset + first->totalSize();
    int64_t audioStart = 0;
    int oldPages = 0;
    bool boundary = false;
    // audioStart receives the offset past the setup packet's last page, and oldPages how many
    // pages the two packets took.
    auto packets = readOggPackets(*file, headerStart, 2, kMaxHeaderBytes, audioStart, oldPages, boundary);
    // Both header packets must be whole and end a page, or the pages after
    // them could not be kept as they are.
    if (packets.size() != 2 || !boundary || !hasText(packets[0], 0, "\x03vorbis")) return false;
    // headerStart is the comment packet's first page; its serial and sequence number seed the new
    // pages.
    auto second = readOggPageHeader(*file, headerStart);
    if (!second || second->serial != first->serial) return false;

    TVorbisComment old;
    if (!old.Parse(packets[0])) return false;
    TVorbisComment::Items items;
    auto put = [&](std::string_view name, const std::string& value) {
      std::string v = trimControl(value);
      if (!v.empty()) items.emplace_back(std::string(name), v);
    };
    put("TITLE", title_);
    put("ARTIST", artist_);
    put("ALBUM", album_);
    put("TRACKNUMBER", track_ ? std::to_string(track_) : std::string());
    put("DATE", year_);
    put("GENRE", genre_);
    put("COMMENT", comment_);
    // Items this class does not manage stay in the file.
    for (const auto& item : old.ItemList())
      if (!isMapped(item.first)) items.push_back(item);
    Bytes comment = TVorbisComment::Render(old.Vendor(), items, true);
    // Render's last byte is dropped because the old packet's bytes after its comments' end offset,
    // framing byte included, are appended instead.
    comment.pop_back();  // the old packet's own tail (framing byte) follows
    comment.insert(comment.end(), packets[0].begin() + static_cast<std::ptrdiff_t>(old.EndOffset()), packets[0].end());

    auto newPages = paginate({comment, packets[1]}, second->serial, second->sequence);
    const int64_t shift = static_cast<int64_t>(newPages.size()) - oldPages;
    const uint32_t serial = second->serial;
    // The size is compared again inside the rewrite so a file changed since it was read here is
    // not overwritten; the handle is closed first.
    const int64_t expectedSize = file->size();
    file.reset();
    bool ok = rewriteFile(path, [&](InputFile& in, std::ostream& out) {
      if (in.size() != expectedSize || !copyRange(in, 0, headerStart, out)) return false;
      for (const auto& p : newPages) out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
      // With the same page count, sequence numbers stay right and the rest is copied byte for
      // byte.
      if (shift == 0) return copyRange(in, audioStart, in.size(), out);
      // Later pages of this stream move by the change in page count.
      int64_t pos = audioStart;
      while (pos < in.size()) {
        auto page = readOggPageHeader(in, pos);
        // A missing or cut-off page ends the walk with the remainder copied raw.
        if (!page || pos + page->totalSize() > in.size()) return copyRange(in, pos, in.size(), out);
        Bytes body;
        if (!in.readExact(pos + page->headerSize(), page->bodySize(), body)) return false;
        if (page->serial == serial) {
          // renderOggPage recomputes the checksum, which depends on the sequence number.
          page->sequence = static_cast<uint32_t>(page->sequence + shift);
          Bytes rendered = renderOggPage(*page, body);
          out.write(reinterpret_cast<const char*>(rendered.data()), static_cast<std::streamsize>(rendered.size()));
        } else if (!copyRange(in, pos, pos + page->totalSize(), out)) {
          return false;
        }
        pos += page->totalSize();
      }
      return static_cast<bool>(out);
    }, why);
    if (ok) {
      // Fields change only on success; HasComments follows whether any item was written.
      hasComments_ = !items.empty();
      vendor_ = old.Vendor();
    }
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
