/*
 * Reads a WMA file's ASF attributes through TagLib into a WMAAttributes record and writes them
 * back. On both paths most fields are cut to a UTF-8 prefix, while Description and Lyrics are kept
 * whole. writeWmaAttributes gives editCopyThenReplace an edit that sets every field on the copy
 * and saves it. The edit then reads the copy back and compares the title, author, album and
 * description, and asfMediaUnchanged is passed alongside it.
 */
#include "formats/wma_attributes.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

#include "formats/file_rewrite.h"
#include "formats/media_payload.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

// Limit passed to utf8Prefix for every field but Description and Lyrics, on reading and on writing
// alike.
constexpr size_t kShortLimit = 255;

// to8Bit(true) yields UTF-8 rather than Latin-1.
std::string fromTagLib(const TagLib::String& s) { return s.to8Bit(true); }
TagLib::String toTagLib(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// Text of the first value stored under `name`: Unicode as is, Word, DWord and QWord values as
// decimal digits; a missing attribute or any other type gives an empty string.
std::string attributeText(TagLib::ASF::Tag& tag, const char* name) {
  const auto& map = tag.attributeListMap();
  auto it = map.find(name);
  if (it == map.end() || it->second.isEmpty()) return {};
  const auto& attribute = it->second.front();
  switch (attribute.type()) {
    case TagLib::ASF::Attribute::UnicodeType: return fromTagLib(attribute.toString());
    case TagLib::ASF::Attribute::DWordType: return std::to_string(attribute.toUInt());
    case TagLib::ASF::Attribute::QWordType: return std::to_string(attribute.toULongLong());
    case TagLib::ASF::Attribute::WordType: return std::to_string(attribute.toUShort());
    default: return {};
  }
}

}  // namespace

bool readWmaAttributes(const std::string& path, WMAAttributes& record) {
  // Cleared first, so a failed read leaves every field empty.
  record = WMAAttributes{};
  try {
    // False: audio properties are not read, only the tag.
    TagLib::ASF::File file(path.c_str(), false);
    if (!file.isValid() || !file.tag()) return false;
    TagLib::ASF::Tag& tag = *file.tag();
    auto cut = [](std::string s) { return utf8Prefix(s, kShortLimit); };
    record.Title = cut(fromTagLib(tag.title()));
    record.Author = cut(fromTagLib(tag.artist()));
    record.Copyright = cut(fromTagLib(tag.copyright()));
    record.Description = fromTagLib(tag.comment());
    record.EncodedBy = cut(attributeText(tag, "WM/EncodedBy"));
    record.Genre = cut(attributeText(tag, "WM/Genre"));
    record.AlbumTitle = cut(attributeText(tag, "WM/AlbumTitle"));
    record.Composer = cut(attributeText(tag, "WM/Composer"));
    record.URL = cut(attributeText(tag, "WM/URL"));
    record.Year = cut(attributeText(tag, "WM/Year"));
    record.TrackNumber = cut(attributeText(tag, "WM/TrackNumber"));
    record.Lyrics = attributeText(tag, "WM/Lyrics");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool writeWmaAttributes(const std::string& path, const WMAAttributes& record, std::string* why) {
  auto cut = [](const std::string& s) { return toTagLib(utf8Prefix(s, kShortLimit)); };
  // TagLib rewrites the header of the file it opens: it opens a copy, and the
  // copy replaces the file only when its data is untouched and TagLib reads
  // back what it was given.
  auto edit = [&](const std::string& copy) {
    {
      TagLib::ASF::File file(copy.c_str(), false);
      if (!file.isValid() || !file.tag()) return false;
      TagLib::ASF::Tag& tag = *file.tag();
      tag.setAttribute("WM/EncodedBy", cut(record.EncodedBy));
      tag.setAttribute("WM/Genre", cut(record.Genre));
      tag.setArtist(cut(record.Author));
      tag.setAttribute("WM/Composer", cut(record.Composer));
      tag.setTitle(cut(record.Title));
      tag.setAttribute("WM/AlbumTitle", cut(record.AlbumTitle));
      tag.setAttribute("WM/Year", cut(record.Year));
      tag.setAttribute("WM/TrackNumber", cut(record.TrackNumber));
      tag.setAttribute("WM/URL", cut(record.URL));
      tag.setCopyright(cut(record.Copyright));
      tag.setComment(toTagLib(record.Description));
      // An empty Lyrics leaves any WM/Lyrics already in the file as it was.
      if (!record.Lyrics.empty()) tag.setAttribute("WM/Lyrics", toTagLib(record.Lyrics));
      if (!file.save()) return false;
    }
    // The block above has ended, so its File is destroyed before the copy is opened again here.
    WMAAttributes back;
    // Expected values go through the same cut and TagLib round trip, so a 300-character title is
    // checked against its 255-character prefix.
    return readWmaAttributes(copy, back) && back.Title == fromTagLib(cut(record.Title)) &&
           back.Author == fromTagLib(cut(record.Author)) && back.AlbumTitle == fromTagLib(cut(record.AlbumTitle)) &&
           back.Description == fromTagLib(toTagLib(record.Description));
  };
  return editCopyThenReplace(path, edit, asfMediaUnchanged, why);
}

}  // namespace sondrel::formats
