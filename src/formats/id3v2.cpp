#include "formats/id3v2.h"

#include <array>
#include <functional>
#include <optional>

#include "formats/bytes.h"
#include "formats/file_rewrite.h"
#include "formats/genres.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

constexpr size_t kBodyLimit = 500;
constexpr int64_t kRebuildTagSize = 4096;

enum Slot { kTitle, kArtist, kAlbum, kTrack, kYear, kGenre, kComment, kComposer, kEncoder, kRights, kLanguage,
            kLink, kRecordingTime, kOriginalArtist, kContentGroup, kOriginalAlbum, kSlotCount };

constexpr std::array<std::string_view, kSlotCount> kIds34 = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
                                                             "COMM", "TCOM", "TENC", "TCOP", "TLAN", "WXXX",
                                                             "TDRC", "TOPE", "TIT1", "TOAL"};
constexpr std::array<std::string_view, kSlotCount> kIds2 = {"TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
                                                            "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};

struct Header {
  uint8_t version = 0;
  uint8_t flags = 0;
  int64_t size = 0;
};

std::optional<Header> readHeader(InputFile& file) {
  Bytes h;
  if (!file.readExact(0, 10, h) || !hasText(h, 0, "ID3")) return std::nullopt;
  Header header;
  header.version = h[3];
  header.flags = h[5];
  // The size bytes are taken as stored, without masking their top bits.
  header.size = (int64_t(h[6]) << 21) + (int64_t(h[7]) << 14) + (int64_t(h[8]) << 7) + h[9];
  header.size += (header.flags & 0x10) ? 20 : 10;
  if (header.size > file.size()) header.size = 0;
  return header;
}

uint32_t synchsafe(ByteView b, size_t off) {
  return (uint32_t(u8(b, off) & 0x7F) << 21) | (uint32_t(u8(b, off + 1) & 0x7F) << 14) |
         (uint32_t(u8(b, off + 2) & 0x7F) << 7) | (u8(b, off + 3) & 0x7F);
}

struct Frame {
  std::string id;
  uint8_t statusFlags = 0;
  uint8_t formatFlags = 0;
  int64_t headerOffset = 0;
  int64_t bodyOffset = 0;
  int64_t bodySize = 0;
};

// Takes out the zero byte that unsynchronisation puts after every 0xFF.
Bytes resynchronised(ByteView stored) {
  Bytes out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    out.push_back(stored[i]);
    if (stored[i] == 0xFF && i + 1 < stored.size() && stored[i + 1] == 0) ++i;
  }
  return out;
}

// The bytes of a tag in the layout its frame sizes count: the file itself, or,
// for a version 2.2 or 2.3 tag stored unsynchronised as a whole, a copy of
// the tag made whole again (the tag is bounded by the file).
class TagBytes {
 public:
  TagBytes(InputFile& file, const Header& header) : file_(file), end_(std::min(header.size, file.size())) {
    if (header.version > 3 || !(header.flags & 0x80)) return;
    Bytes stored;
    if (!file.readExact(0, end_, stored)) return;
    Bytes whole(stored.begin(), stored.begin() + std::min<std::ptrdiff_t>(10, std::ssize(stored)));
    const Bytes frames = resynchronised(ByteView(stored).subspan(whole.size()));
    whole.insert(whole.end(), frames.begin(), frames.end());
    copy_ = std::move(whole);
    end_ = static_cast<int64_t>(copy_->size());
  }

  int64_t size() const { return end_; }
  Bytes read(int64_t offset, int64_t count) {
    if (!copy_) return offset < end_ ? file_.read(offset, std::min(count, end_ - offset)) : Bytes{};
    if (offset < 0 || offset >= end_ || count <= 0) return {};
    const auto first = copy_->begin() + offset;
    return Bytes(first, first + std::min(count, end_ - offset));
  }
  bool readExact(int64_t offset, int64_t count, Bytes& out) {
    if (offset < 0 || count < 0 || count > end_ - offset) return false;
    out = read(offset, count);
    return static_cast<int64_t>(out.size()) == count;
  }

 private:
  InputFile& file_;
  int64_t end_;
  std::optional<Bytes> copy_;
};

// Walks the frames of a tag; `visit` returns false to stop.
void walkFrames(TagBytes& tag, const Header& header, const std::function<bool(const Frame&)>& visit) {
  const int version = header.version;
  const int64_t headerLen = version == 2 ? 6 : 10;
  int64_t pos = 10;
  if (version >= 3 && (header.flags & 0x40)) {
    Bytes ext = tag.read(10, 4);
    pos = version == 3 ? 14 + int64_t(be32(ext, 0)) : 10 + int64_t(synchsafe(ext, 0));
  }
  while (pos < tag.size()) {
    Bytes h;
    if (!tag.readExact(pos, headerLen, h)) break;
    if (h[0] < 'A' || h[0] > 'Z') break;
    Frame frame;
    frame.id.assign(h.begin(), h.begin() + (version == 2 ? 3 : 4));
    frame.headerOffset = pos;
    if (version == 2) {
      frame.bodySize = be24(h, 3);
    } else if (version == 3) {
      frame.bodySize = be32(h, 4);
    } else {
      // Version 2.4 sizes are synchsafe; some writers stored plain numbers,
      // which show as a byte with its top bit set.
      bool plain = (h[4] | h[5] | h[6] | h[7]) & 0x80;
      frame.bodySize = plain ? be32(h, 4) : synchsafe(h, 4);
    }
    if (version >= 3) {
      frame.statusFlags = h[8];
      frame.formatFlags = h[9];
    }
    frame.bodyOffset = pos + headerLen;
    if (!visit(frame)) break;
    pos = frame.bodyOffset + frame.bodySize;
  }
}

// Where a frame's text starts, and whether its bytes are stored
// unsynchronised (a version 2.4 frame by itself).
struct BodyLayout {
  int64_t start = 0;
  bool unsynchronised = false;
};

// The layout of a body stored as bytes we can read as text; nothing for a
// compressed or encrypted one.
std::optional<BodyLayout> readableBody(const Frame& frame, int version) {
  if (version == 3) {
    if (frame.formatFlags & 0xC0) return std::nullopt;  // compressed or encrypted
    return BodyLayout{frame.bodyOffset + ((frame.formatFlags & 0x20) ? 1 : 0)};
  }
  if (version == 4) {
    if (frame.formatFlags & 0x0C) return std::nullopt;  // compressed or encrypted
    BodyLayout body{frame.bodyOffset};
    if (frame.formatFlags & 0x40) body.start += 1;  // group byte
    if (frame.formatFlags & 0x01) body.start += 4;  // data length indicator
    body.unsynchronised = frame.formatFlags & 0x02;
    return body;
  }
  return BodyLayout{frame.bodyOffset};
}

bool startsWithBigEndianBom(ByteView data) { return data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF; }

// Decodes text of the given ID3v2 encoding up to its terminator. UTF-16 of
// encoding 1 should start with a BOM; without one it is taken in the byte
// order of an earlier string of the frame (the strings of a frame share one),
// else as little-endian, the order of the writers that leave the BOM out.
std::string decodeText(uint8_t encoding, ByteView data, bool frameIsBigEndian = false) {
  if (encoding == 1 || encoding == 2) {
    bool bigEndian = encoding == 2 || frameIsBigEndian;
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
      bigEndian = false;
      data = data.subspan(2);
    } else if (startsWithBigEndianBom(data)) {
      bigEndian = true;
      data = data.subspan(2);
    }
    size_t end = 0;
    while (end + 1 < data.size() && !(data[end] == 0 && data[end + 1] == 0)) end += 2;
    return trimControl(utf16ToUtf8(data.first(std::min(end, data.size() & ~size_t(1))), bigEndian));
  }
  size_t end = 0;
  while (end < data.size() && data[end] != 0) ++end;
  return trimControl(legacyToUtf8(data.first(end)));
}

// Whether a COMM body (encoding, language, description, text) names a
// description.
bool hasDescription(ByteView body) {
  if (body.size() <= 4) return false;
  return !decodeText(body[0], body.subspan(4)).empty();
}

// Offset just past the terminator of a string of the given encoding.
size_t skipTerminated(uint8_t encoding, ByteView data) {
  if (encoding == 1 || encoding == 2) {
    for (size_t i = 0; i + 1 < data.size(); i += 2)
      if (data[i] == 0 && data[i + 1] == 0) return i + 2;
  } else {
    for (size_t i = 0; i < data.size(); ++i)
      if (data[i] == 0) return i + 1;
  }
  return data.size();
}

// A value cut at kBodyLimit may end inside a character; that half character
// would make the whole UTF-8 text invalid (and so read as Latin-1), or leave
// an odd byte or half a surrogate pair in UTF-16. It is dropped.
void dropCutCharacter(Bytes& body) {
  if (body.empty()) return;
  const uint8_t encoding = body[0];
  if (encoding == 1 || encoding == 2) {
    if ((body.size() - 1) % 2) body.pop_back();
    if (body.size() < 3) return;
    const bool bigEndian = encoding == 2 || (body.size() >= 3 && body[1] == 0xFE && body[2] == 0xFF);
    const size_t last = body.size() - 2;
    const uint16_t unit = bigEndian ? uint16_t(body[last] << 8 | body[last + 1]) : uint16_t(body[last + 1] << 8 | body[last]);
    if (unit >= 0xD800 && unit <= 0xDBFF) body.resize(last);
    return;
  }
  // UTF-8 (and UTF-8 that a writer labelled Latin-1): step back over the
  // continuation bytes to the lead byte of the last character.
  size_t lead = body.size();
  int continuation = 0;
  while (lead > 1 && continuation < 3 && (body[lead - 1] & 0xC0) == 0x80) --lead, ++continuation;
  if (lead <= 1) return;
  const uint8_t c = body[lead - 1];
  const int needed = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  if (needed > continuation) body.resize(lead - 1);
}

// Frames that only version 2.4 defines; a 2.3 tag cannot hold them.
bool onlyInVersion4(std::string_view id) {
  constexpr std::string_view kIds[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDOR", "TDRL", "TDTG",
                                       "TIPL", "TMCL", "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
  for (auto known : kIds)
    if (known == id) return true;
  return false;
}

// Strings of encoding `encoding` (2.4's UTF-8 or UTF-16BE without a BOM)
// rewritten as 2.3's UTF-16 with a BOM, terminators included.
Bytes stringsAsUtf16(uint8_t encoding, ByteView strings) {
  Bytes out;
  while (!strings.empty()) {
    const size_t end = skipTerminated(encoding, strings);
    const bool terminated = encoding == 2 ? end >= 2 && strings[end - 1] == 0 && strings[end - 2] == 0
                                          : end >= 1 && strings[end - 1] == 0;
    const size_t textBytes = terminated ? end - (encoding == 2 ? 2 : 1) : end;
    const std::string text = encoding == 2 ? utf16ToUtf8(strings.first(textBytes & ~size_t(1)), true)
                                           : std::string(strings.begin(), strings.begin() + textBytes);
    out.insert(out.end(), {0xFF, 0xFE});
    const Bytes units = utf8ToUtf16le(text);
    out.insert(out.end(), units.begin(), units.end());
    if (terminated) out.insert(out.end(), {0, 0});
    strings = strings.subspan(end);
  }
  return out;
}

// The body of a 2.4 frame as a 2.3 tag can hold it: text in UTF-8 or
// UTF-16BE becomes UTF-16 with a BOM. Nothing when the frame's layout is not
// known well enough to convert it.
std::optional<Bytes> bodyForVersion3(std::string_view id, Bytes body) {
  if (body.empty() || (body[0] != 2 && body[0] != 3)) return body;
  const uint8_t encoding = body[0];
  size_t fixed = 0;  // bytes between the encoding byte and the strings
  if (id == "COMM" || id == "USLT") fixed = 3;
  else if (id[0] == 'T' || id == "WXXX") fixed = 0;
  else return std::nullopt;
  if (body.size() < 1 + fixed) return std::nullopt;
  Bytes out{1};
  out.insert(out.end(), body.begin() + 1, body.begin() + 1 + static_cast<std::ptrdiff_t>(fixed));
  if (id == "WXXX") {
    // Only the description is encoded; the link itself is Latin-1.
    ByteView rest = ByteView(body).subspan(1);
    const size_t descriptionEnd = skipTerminated(encoding, rest);
    const Bytes description = stringsAsUtf16(encoding, rest.first(descriptionEnd));
    out.insert(out.end(), description.begin(), description.end());
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(descriptionEnd), rest.end());
    return out;
  }
  const Bytes strings = stringsAsUtf16(encoding, ByteView(body).subspan(1 + fixed));
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

std::string genreText(const std::string& tcon) {
  auto close = tcon.rfind(')');
  if (close == std::string::npos) {
    auto number = parseDigits(tcon, 3);
    return number && *number < 148 ? std::string(GenreName(*number)) : tcon;
  }
  std::string rest = trimControl(std::string_view(tcon).substr(close + 1));
  if (!rest.empty()) return rest;
  // "(17)" alone refers to the genre table.
  auto open = tcon.rfind('(', close);
  if (open != std::string::npos) {
    auto number = parseDigits(std::string_view(tcon).substr(open + 1, close - open - 1), 3);
    if (number && *number < 148) return std::string(GenreName(*number));
  }
  return {};
}

// The slot a frame fills. Some writers put version 2.2's three-letter ids,
// ended by a zero byte, into version 2.3 tags; they fill the same slots.
std::optional<size_t> slotOf(std::string_view id, int version) {
  const auto& ids = version == 2 ? kIds2 : kIds34;
  if (version >= 3 && id.size() == 4 && id[3] == '\0') return slotOf(id.substr(0, 3), 2);
  for (size_t s = 0; s < kSlotCount; ++s)
    if (ids[s] == id) return s;
  return std::nullopt;
}

bool digitsAt(std::string_view text, size_t from, size_t count) {
  if (text.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Version 2.3 keeps a date in two frames: TYER holds exactly the four digits
// of the year, TDAT the day and month as "DDMM". A full date ("2011-09-27",
// as taggers write into other formats) is split between them; text that does
// not begin with a year stays whole in TYER.
struct Version3Date {
  std::string year;
  std::string dayMonth;
};

Version3Date version3Date(const std::string& text) {
  if (!digitsAt(text, 0, 4)) return {text, {}};
  Version3Date date{text.substr(0, 4), {}};
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && digitsAt(text, 5, 2) && digitsAt(text, 8, 2))
    date.dayMonth = text.substr(8, 2) + text.substr(5, 2);
  return date;
}

void putSynchsafe(Bytes& out, uint32_t v) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((v >> shift) & 0x7F));
}

// A text frame body: Latin-1 when the text fits, else UTF-16 with a BOM.
Bytes textBody(std::string_view prefixLatin1, std::string_view text, bool withDescription) {
  Bytes body;
  auto latin1 = utf8ToLatin1(text);
  body.push_back(latin1 ? 0 : 1);
  putText(body, prefixLatin1);
  if (withDescription) {
    if (latin1) {
      body.push_back(0);
    } else {
      body.insert(body.end(), {0xFF, 0xFE, 0, 0});
    }
  }
  if (latin1) {
    putText(body, *latin1);
  } else {
    body.insert(body.end(), {0xFF, 0xFE});
    Bytes units = utf8ToUtf16le(text);
    body.insert(body.end(), units.begin(), units.end());
  }
  return body;
}

void appendFrame(Bytes& tag, std::string_view id, uint8_t statusFlags, uint8_t formatFlags, ByteView body) {
  putText(tag, id);
  putBe32(tag, static_cast<uint32_t>(body.size()));
  tag.push_back(statusFlags);
  tag.push_back(formatFlags);
  tag.insert(tag.end(), body.begin(), body.end());
}

// Frames the written tag sets itself, so an old copy is not carried over:
// the slots (under either kind of id) and the day and month of the year.
bool isManaged(std::string_view id, int version) { return slotOf(id, version).has_value() || id == "TDAT"; }

// Frames of the old tag that this class does not manage, converted to
// version 2.3 frames so that rewriting the tag does not lose them.
Bytes carriedFrames(InputFile& file, const Header& header) {
  Bytes frames;
  if (header.version != 3 && header.version != 4) return frames;
  TagBytes tag(file, header);
  walkFrames(tag, header, [&](const Frame& frame) {
    if (frame.bodyOffset + frame.bodySize > tag.size()) return false;
    if (isManaged(frame.id, header.version)) return true;
    Bytes body;
    uint8_t status = frame.statusFlags, format = frame.formatFlags;
    int64_t start = frame.bodyOffset;
    if (header.version == 4) {
      if (format & 0x4E) return true;  // group, compression, encryption, unsynchronisation: not portable
      if (onlyInVersion4(frame.id)) return true;
      if (format & 0x01) start += 4;
      status = static_cast<uint8_t>((status << 1) & 0xE0);
      format = 0;
    }
    if (!tag.readExact(start, frame.bodyOffset + frame.bodySize - start, body)) return false;
    if (header.version == 4) {
      auto converted = bodyForVersion3(frame.id, std::move(body));
      if (!converted) return true;  // text in a form 2.3 lacks, in a frame we cannot rewrite
      body = std::move(*converted);
    }
    appendFrame(frames, frame.id, status, format, body);
    return true;
  });
  return frames;
}

}  // namespace

int64_t id3v2TagSize(InputFile& file) {
  auto header = readHeader(file);
  return header ? header->size : 0;
}

void TID3v2::Reset() {
  present_ = false;
  majorVersion_ = 0;
  size_ = 0;
  title_.clear();
  artist_.clear();
  album_.clear();
  track_ = 0;
  trackText_.clear();
  year_.clear();
  genre_.clear();
  comment_.clear();
  composer_.clear();
  encoder_.clear();
  rights_.clear();
  language_.clear();
  link_.clear();
}

void TID3v2::SetTitle(std::string_view v) { title_ = trimControl(v); }
void TID3v2::SetArtist(std::string_view v) { artist_ = trimControl(v); }
void TID3v2::SetAlbum(std::string_view v) { album_ = trimControl(v); }
void TID3v2::SetYear(std::string_view v) { year_ = trimControl(v); }
void TID3v2::SetGenre(std::string_view v) { genre_ = trimControl(v); }
void TID3v2::SetComment(std::string_view v) { comment_ = trimControl(v); }
void TID3v2::SetComposer(std::string_view v) { composer_ = trimControl(v); }
void TID3v2::SetEncoder(std::string_view v) { encoder_ = trimControl(v); }
void TID3v2::SetRights(std::string_view v) { rights_ = trimControl(v); }
void TID3v2::SetLanguage(std::string_view v) { language_ = trimControl(v); }
void TID3v2::SetLink(std::string_view v) { link_ = trimControl(v); }

bool TID3v2::Read(const std::string& path) {
  auto file = InputFile::open(path);
  if (!file) {
    Reset();
    return false;
  }
  return Read(*file);
}

bool TID3v2::Read(InputFile& in) {
  Reset();
  try {
    auto* file = &in;
    Bytes first;
    if (!file->readExact(0, 10, first)) return false;
    auto header = readHeader(*file);
    if (!header) return true;
    present_ = true;
    majorVersion_ = header->version;
    size_ = header->size;
    if (majorVersion_ < 2 || majorVersion_ > 4 || size_ == 0) return true;

    std::array<Bytes, kSlotCount> slots;
    // The comment is the COMM frame without a description; frames with one
    // are programs' private notes (a CDDB id, an iTunes setting). Only when
    // every COMM has a description does the first of them stand.
    bool plainComment = false;
    TagBytes tag(*file, *header);
    walkFrames(tag, *header, [&](const Frame& frame) {
      const auto layout = readableBody(frame, majorVersion_);
      const auto slot = slotOf(frame.id, majorVersion_);
      if (!layout || !slot) return true;
      const size_t s = *slot;
      int64_t available = frame.bodyOffset + frame.bodySize - layout->start;
      if (available <= 0) return true;
      // A frame given twice: the first one counts, as other readers take it.
      if (!slots[s].empty() && (s != kComment || plainComment)) return true;
      // An unsynchronised body holds at most one stuffed byte per text byte.
      const int64_t limit = layout->unsynchronised ? 2 * kBodyLimit : kBodyLimit;
      Bytes body = tag.read(layout->start, std::min<int64_t>(available, limit));
      if (layout->unsynchronised) {
        body = resynchronised(body);
        if (available > limit || body.size() > kBodyLimit) available = kBodyLimit + 1;
        if (body.size() > kBodyLimit) body.resize(kBodyLimit);
      }
      if (body.empty() || body[0] > 3) return true;
      if (available > static_cast<int64_t>(kBodyLimit)) dropCutCharacter(body);
      if (s == kComment) {
        const bool described = hasDescription(body);
        if (!slots[s].empty() && described) return true;
        plainComment = !described;
      }
      slots[s] = std::move(body);
      return true;
    });

    auto text = [&](Slot s) -> std::string {
      const Bytes& b = slots[s];
      return b.empty() ? std::string() : decodeText(b[0], ByteView(b).subspan(1));
    };
    auto described = [&](Slot s, size_t skip) -> std::string {
      const Bytes& b = slots[s];
      if (b.size() <= skip) return {};
      ByteView rest = ByteView(b).subspan(skip);
      const bool bigEndian = b[0] == 1 && startsWithBigEndianBom(rest);
      rest = rest.subspan(skipTerminated(b[0], rest));
      // A link is always Latin-1 whatever its description's encoding.
      return decodeText(s == kLink ? 0 : b[0], rest, bigEndian);
    };
    title_ = text(kTitle);
    if (title_.empty()) title_ = text(kContentGroup);
    artist_ = text(kArtist);
    if (artist_.empty()) artist_ = text(kOriginalArtist);
    album_ = text(kAlbum);
    if (album_.empty()) album_ = text(kOriginalAlbum);
    trackText_ = text(kTrack);
    auto number = parseInteger(trackText_.substr(0, trackText_.find('/')));
    track_ = number && *number >= 0 && *number <= 0xFFFF ? static_cast<uint16_t>(*number) : 0;
    year_ = text(kYear);
    if (year_.empty()) year_ = utf8Prefix(text(kRecordingTime), 4);
    genre_ = genreText(text(kGenre));
    comment_ = described(kComment, 4);
    composer_ = text(kComposer);
    encoder_ = text(kEncoder);
    rights_ = text(kRights);
    language_ = text(kLanguage);
    link_ = described(kLink, 1);
    return true;
  } catch (const std::exception&) {
    Reset();
    return false;
  }
}

std::optional<TID3v2::NewTag> TID3v2::newTagFor(InputFile& file) const {
  auto header = readHeader(file);
  const int64_t existing = header ? header->size : 0;

  Bytes frames;
  auto textFrame = [&](Slot s, const std::string& value) {
    if (!value.empty()) appendFrame(frames, kIds34[s], 0, 0, textBody({}, value, false));
  };
  textFrame(kTitle, title_);
  textFrame(kArtist, artist_);
  textFrame(kAlbum, album_);
  if (track_ != 0) textFrame(kTrack, std::to_string(track_));
  const Version3Date date = version3Date(year_);
  textFrame(kYear, date.year);
  if (!date.dayMonth.empty()) appendFrame(frames, "TDAT", 0, 0, textBody({}, date.dayMonth, false));
  textFrame(kGenre, genre_);
  if (!comment_.empty()) appendFrame(frames, kIds34[kComment], 0, 0, textBody("eng", comment_, true));
  textFrame(kComposer, composer_);
  textFrame(kEncoder, encoder_);
  textFrame(kRights, rights_);
  textFrame(kLanguage, language_);
  if (!link_.empty()) {
    Bytes body{0, 0};
    putText(body, utf8ToLatin1Lossy(link_));
    appendFrame(frames, kIds34[kLink], 0, 0, body);
  }
  if (header && existing > 0) {
    Bytes carried = carriedFrames(file, *header);
    frames.insert(frames.end(), carried.begin(), carried.end());
  }

  // A tag with room keeps its size, so the audio keeps its place.
  const int64_t total = 10 + static_cast<int64_t>(frames.size());
  const bool rebuild = existing == 0 || existing < total || existing > kRebuildTagSize;
  const int64_t padding = rebuild ? kRebuildTagSize - total : existing - total;
  const int64_t sizeField = (padding > 0 ? total + padding : total) - 10;
  if (sizeField >= (int64_t(1) << 28)) return std::nullopt;

  NewTag result;
  result.tag = {'I', 'D', '3', 3, 0, 0};
  putSynchsafe(result.tag, static_cast<uint32_t>(sizeField));
  result.tag.insert(result.tag.end(), frames.begin(), frames.end());
  if (padding > 0) result.tag.resize(result.tag.size() + static_cast<size_t>(padding), 0);
  result.replaces = existing;
  return result;
}

bool TID3v2::Write(const std::string& path, std::string* why) {
  try {
    std::optional<NewTag> tag;
    return rewriteFile(
        path,
        [&](InputFile& in, std::ostream& out) {
          tag = newTagFor(in);
          if (!tag) return false;
          out.write(reinterpret_cast<const char*>(tag->tag.data()), static_cast<std::streamsize>(tag->tag.size()));
          return copyRange(in, tag->replaces, in.size(), out);
        },
        why);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
