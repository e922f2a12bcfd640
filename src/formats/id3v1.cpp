/*
 * Reads and writes the 128-byte tag at the end of a file and the Lyrics3 block in front of it.
 * readTail finds the tag by its "TAG" mark, then looks for the 15-byte Lyrics3 trailer just before
 * it (or at the very end when there is no tag), and reads the named fields of that block. Writing
 * goes through newTailFor, which measures the old tail with a field-less read, keeps or drops the
 * track, lyrics, author and image link according to extraAllowed, and renders the new tail.
 * replaceTail then copies the file without its old tail and appends the new one. The setters
 * record caller-set extras in setByCaller_, and Read records readFrom_; extraAllowed checks both.
 */
#include "formats/id3v1.h"

#include <filesystem>

#include "formats/bytes.h"
#include "formats/file_rewrite.h"
#include "formats/genres.h"
#include "formats/input_file.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

constexpr int64_t kTagSize = 128;
constexpr int64_t kLyricsTrailerSize = 15;  // 6-digit size + "LYRICS200"
// A Lyrics3 field length has five digits.
constexpr size_t kMaxLyricsFieldLength = 99999;

// Stores the trimmed value in the short field and, when it needs more than the
// 30 bytes of the tag, in the long field too.
void setWithLong(std::string& shortField, std::string& longField, std::string_view value) {
  // The short field keeps the whole trimmed text, and renderTail cuts it to 30 bytes. The long
  // field feeds the Lyrics3 fields and the Full* getters, so a 35-character title is stored in
  // both fields, while a 30-character one clears the long field.
  shortField = trimControlRight(value);
  if (utf8Length(shortField) >= 31)
    longField = shortField;
  else
    longField.clear();
}

std::string canonicalPath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::u8path(path), ec);
  // On any filesystem error the path is returned unchanged, so extraAllowed falls back to
  // comparing the literal strings.
  return ec ? path : p.string();
}

// Every lone CR becomes CR LF, and an existing CR LF stays as it is. For example, "a\rb\r\nc"
// first becomes "a\r\nb\r\n\nc", and the second loop turns it into "a\r\nb\r\nc".
std::string lyricsText(std::string_view raw) {
  std::string trimmed = trimControl(raw);
  std::string out;
  for (char c : trimmed) {
    out += c;
    if (c == '\r') out += '\n';
  }
  // CR LF in the file became CR LF LF above.
  std::string fixed;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "\r\n\n") == 0) {
      fixed += "\r\n";
      // Together with the loop's ++i, this skips all three matched bytes.
      i += 2;
    } else {
      fixed += out[i];
    }
  }
  return fixed;
}

// A field's text ends at its first zero byte; writers that do not clear the
// field first leave older text behind it. Only text that fills the field can
// have lost the end of a character to its size.
std::string fieldText(ByteView field) {
  size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  return end < field.size() ? legacyToUtf8(field.first(end)) : fixedFieldToUtf8(field);
}

std::string digits(size_t value, int width) {
  std::string s = std::to_string(value);
  // Pads on the left with zeros but never cuts: digits(7, 5) is "00007" and digits(123456, 5) is
  // "123456". Callers cap field lengths at 99999 so that five digits suffice.
  return std::string(static_cast<size_t>(width) > s.size() ? width - s.size() : 0, '0') + s;
}

}  // namespace

void TID3v1::Reset() {
  present_ = false;
  revision_ = 1;
  title_.clear();
  artist_.clear();
  album_.clear();
  year_.clear();
  comment_.clear();
  track_ = 0;
  // 255 is the "no genre" index that genreIndexOf also returns.
  genreIndex_ = 255;
  hasLyrics3_ = false;
  lyrics3Size_ = 0;
  longTitle_.clear();
  longArtist_.clear();
  longAlbum_.clear();
  longComment_.clear();
  imageLink_.clear();
  author_.clear();
  lyrics_.clear();
  readFrom_.clear();
  setByCaller_ = 0;
}

// Only the four extras mark setByCaller_. Title, artist, album and comment are always written.
void TID3v1::SetTitle(std::string_view value) { setWithLong(title_, longTitle_, value); }
void TID3v1::SetArtist(std::string_view value) { setWithLong(artist_, longArtist_, value); }
void TID3v1::SetAlbum(std::string_view value) { setWithLong(album_, longAlbum_, value); }
void TID3v1::SetComment(std::string_view value) { setWithLong(comment_, longComment_, value); }
void TID3v1::SetYear(std::string_view value) { year_ = utf8Prefix(trimControlRight(value), 4); }
void TID3v1::SetGenre(std::string_view name) { genreIndex_ = genreIndexOf(name); }
void TID3v1::SetTrack(uint8_t track) {
  track_ = track;
  setByCaller_ |= kTrack;
}
void TID3v1::SetLyrics(std::string_view value) {
  lyrics_ = value;
  setByCaller_ |= kLyrics;
}
void TID3v1::SetAuthor(std::string_view value) {
  author_ = value;
  setByCaller_ |= kAuthor;
}
void TID3v1::SetImageLink(std::string_view value) {
  imageLink_ = value;
  setByCaller_ |= kImageLink;
}

std::string TID3v1::GenreName() const { return std::string(formats::GenreName(genreIndex_)); }

bool TID3v1::Read(const std::string& path) {
  auto file = InputFile::open(path);
  if (!file) {
    Reset();
    return false;
  }
  return Read(*file, path);
}

bool TID3v1::Read(InputFile& file, const std::string& path) {
  Reset();
  if (!readTail(file, true)) return false;
  readFrom_ = path;
  return true;
}

// With parseFields false only present_, hasLyrics3_ and lyrics3Size_ are set; newTailFor relies on
// this to measure the bytes to replace. The text fields are left as they were.
bool TID3v1::readTail(InputFile& in, bool parseFields) {
  present_ = false;
  hasLyrics3_ = false;
  lyrics3Size_ = 0;
  try {
    auto* file = &in;
    const int64_t size = file->size();
    // A file shorter than a tag simply has none.
    if (size >= kTagSize) {
      Bytes tag;
      if (!file->readExact(size - kTagSize, kTagSize, tag)) return false;
      present_ = hasText(tag, 0, "TAG");
      if (present_ && parseFields) {
        ByteView t = tag;
        // Byte 125 zero with a nonzero byte 126 (or a space with a non-space byte 126) marks a
        // track number. For example, bytes 0x00 0x07 give revision 2, track 7 and a 28-byte
        // comment.
        revision_ = ((t[125] == 0 && t[126] != 0) || (t[125] == 32 && t[126] != 32)) ? 2 : 1;
        SetTitle(fieldText(sub(t, 3, 30)));
        SetArtist(fieldText(sub(t, 33, 30)));
        SetAlbum(fieldText(sub(t, 63, 30)));
        SetYear(fieldText(sub(t, 93, 4)));
        SetComment(fieldText(sub(t, 97, revision_ == 2 ? 28 : 30)));
        if (revision_ == 2) track_ = t[126];
        genreIndex_ = t[127];
      }
    }
    // For a 10000-byte file with a tag, the trailer is read at 10000 - 143 = 9857; without a tag
    // it is read at 9985.
    const int64_t back = (present_ ? kTagSize : 0) + kLyricsTrailerSize;
    Bytes trailer;
    // A missing or malformed Lyrics3 block is not a failure: the result is still true with
    // hasLyrics3_ false.
    if (size < back || !file->readExact(size - back, kLyricsTrailerSize, trailer)) return true;
    if (!hasText(trailer, 6, "LYRICS200")) return true;
    auto declared = parseDigits(std::string_view(reinterpret_cast<const char*>(trailer.data()), 6), 6);
    if (!declared || *declared == 0) return true;
    // The declared size counts from "LYRICSBEGIN" up to the trailer, so the block starts that many
    // bytes before the trailer.
    const int64_t blockStart = size - back - static_cast<int64_t>(*declared);
    Bytes block;
    if (blockStart < 0 || !file->readExact(blockStart, *declared, block) || !hasText(block, 0, "LYRICSBEGIN"))
      return true;
    hasLyrics3_ = true;
    lyrics3Size_ = *declared;
    if (!parseFields) return true;
    ByteView b = block;
    // Fields follow the 11-byte "LYRICSBEGIN": a 3-letter name, a 5-digit length, then the data.
    // Parsing stops at a bad length or an unknown name, keeping the fields read so far.
    for (size_t pos = 11; fits(b, pos, 8);) {
      std::string_view name(reinterpret_cast<const char*>(b.data() + pos), 3);
      auto length = parseDigits(std::string_view(reinterpret_cast<const char*>(b.data() + pos + 3), 5), 5);
      if (!length || !fits(b, pos + 8, *length)) break;
      ByteView data = b.subspan(pos + 8, *length);
      pos += 8 + *length;
      std::string text = legacyToUtf8(data);
      if (name == "IND") continue;
      if (name == "LYR")
        lyrics_ = lyricsText(text);
      else if (name == "INF")
        SetComment(trimControl(text));
      else if (name == "AUT")
        author_ = trimControl(text);
      else if (name == "EAL")
        SetAlbum(trimControl(text));
      else if (name == "EAR")
        SetArtist(trimControl(text));
      else if (name == "ETT")
        SetTitle(trimControl(text));
      else if (name == "IMG")
        imageLink_ = text;
      else
        break;
    }
    return true;
  } catch (const std::exception&) {
    // Exceptions from reading become a plain false.
    return false;
  }
}

bool TID3v1::extraAllowed(ExtraField field, const std::string& path) const {
  // Paths are compared after canonicalisation, so two spellings of one file count as the same
  // file.
  return (setByCaller_ & field) || (!readFrom_.empty() && canonicalPath(readFrom_) == canonicalPath(path));
}

std::string TID3v1::renderTail(bool withLyrics3) const {
  std::string out;
  if (withLyrics3) {
    // Field values are Latin-1 like the tag itself; the length has 5 digits.
    auto field = [&](std::string_view name, std::string_view value) {
      // Values that are empty once control characters are trimmed produce no field at all.
      if (trimControl(value).empty()) return;
      std::string bytes = utf8ToLatin1Lossy(value);
      if (bytes.size() > kMaxLyricsFieldLength) bytes.resize(kMaxLyricsFieldLength);
      out += name;
      out += digits(bytes.size(), 5);
      out += bytes;
    };
    out = "LYRICSBEGIN";
    // The IND field carries two digits, and its first digit is 1 only when lyrics are present.
    out += lyrics_.empty() ? "IND0000200" : "IND0000210";
    field("EAL", longAlbum_);
    field("EAR", longArtist_);
    field("ETT", longTitle_);
    field("INF", longComment_);
    field("AUT", author_);
    field("LYR", lyrics_);
    field("IMG", imageLink_);
    // The size counts everything from "LYRICSBEGIN" to here, which is exactly what readTail
    // subtracts to find the block's start.
    out += digits(out.size(), 6);
    out += "LYRICS200";
  }
  // The tag starts zero-filled, so shorter values end up zero-padded.
  std::string tag(kTagSize, '\0');
  auto put = [&](size_t offset, std::string_view value, size_t width) {
    std::string bytes = utf8ToLatin1Lossy(trimControlRight(value));
    tag.replace(offset, std::min(bytes.size(), width), bytes.substr(0, width));
  };
  tag.replace(0, 3, "TAG");
  put(3, FullTitle(), 30);
  put(33, FullArtist(), 30);
  put(63, FullAlbum(), 30);
  put(93, year_, 4);
  put(97, FullComment(), 30);
  // Writing the track overwrites the last two bytes of the 30-byte comment, leaving 28 bytes for
  // it.
  if (track_ != 0) {
    tag[125] = 0;
    tag[126] = static_cast<char>(track_);
  }
  tag[127] = static_cast<char>(genreIndex_);
  return out + tag;
}

std::optional<TID3v1::NewTail> TID3v1::newTailFor(InputFile& file, const std::string& path, bool withTag,
                                                  bool withLyrics3) const {
  // A fresh object reads only the layout of the file as it is now; replaces counts the old tag
  // plus the Lyrics3 block and its trailer.
  TID3v1 current;
  if (!current.readTail(file, false)) return std::nullopt;
  NewTail result;
  result.replaces = current.TagTotalSize();
  result.hadTag = current.present_;
  result.hadLyrics3 = current.hasLyrics3_;
  if (!withTag) return result;
  // The extras are filtered on a copy so that this object keeps them.
  TID3v1 toWrite = *this;
  if (!extraAllowed(kTrack, path)) toWrite.track_ = 0;
  if (!extraAllowed(kLyrics, path)) toWrite.lyrics_.clear();
  if (!extraAllowed(kAuthor, path)) toWrite.author_.clear();
  if (!extraAllowed(kImageLink, path)) toWrite.imageLink_.clear();
  // A block is written only if some extra survives the filter and there is something besides an
  // image link. A long title alone writes no block, and its text is just cut to 30 bytes in the
  // tag.
  result.lyrics3 = withLyrics3 &&
                   (!toWrite.lyrics_.empty() || !toWrite.author_.empty() || !toWrite.imageLink_.empty()) &&
                   (!toWrite.lyrics_.empty() || !toWrite.author_.empty() || !longArtist_.empty() ||
                    !longAlbum_.empty() || !longComment_.empty() || !longTitle_.empty());
  result.tail = toWrite.renderTail(result.lyrics3);
  return result;
}

bool TID3v1::replaceTail(const std::string& path, bool withTag, bool withLyrics3, std::string* why) {
  // Removal and the new tag happen in one rebuild: a failure leaves the file
  // with its old tag instead of none.
  std::optional<NewTail> tail;
  {
    auto file = InputFile::open(path);
    if (!file) return false;
    tail = newTailFor(*file, path, withTag, withLyrics3);
  }
  if (!tail) return false;
  // When there is nothing to remove and no tag is wanted, the file is left untouched.
  if (!withTag && !tail->hadTag && !tail->hadLyrics3) return true;
  const bool ok = rewriteFile(
      path,
      [&](InputFile& in, std::ostream& out) {
        // The file read again under the rewrite: it is the one replaced.
        tail = newTailFor(in, path, withTag, withLyrics3);
        if (!tail || !copyRange(in, 0, in.size() - tail->replaces, out)) return false;
        out.write(tail->tail.data(), static_cast<std::streamsize>(tail->tail.size()));
        return static_cast<bool>(out);
      },
      why);
  if (ok) {
    present_ = withTag;
    hasLyrics3_ = tail->lyrics3;
    // The tail's size minus the tag and the trailer equals the size declared in the trailer.
    lyrics3Size_ = tail->lyrics3 ? static_cast<int64_t>(tail->tail.size()) - kTagSize - kLyricsTrailerSize : 0;
  }
  return ok;
}

bool TID3v1::Save(const std::string& path, std::string* why) {
  try {
    return replaceTail(path, true, true, why);
  } catch (const std::exception&) {
    return false;
  }
}

bool TID3v1::Remove(const std::string& path, bool rewrite) {
  try {
    // A rewritten tag carries no Lyrics3 block, because withLyrics3 is false.
    return replaceTail(path, rewrite, false, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
