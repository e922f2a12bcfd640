#include "formats/tag_writer.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "formats/ape_tag.h"
#include "formats/file_info.h"
#include "formats/file_rewrite.h"
#include "formats/flac_file.h"
#include "formats/id3v1.h"
#include "formats/id3v2.h"
#include "formats/media_payload.h"
#include "formats/mp4_tags.h"
#include "formats/ogg_vorbis.h"
#include "formats/text_encoding.h"
#include "formats/wma_attributes.h"

namespace sondrel::formats {
namespace {

const std::string& source(const TagWrite& w, const std::string& path) { return w.startFrom.empty() ? path : w.startFrom; }

bool writeApe(const std::string& path, const TagWrite& w, std::string& why) {
  TAPETag tag;
  // A missing or unreadable tag starts the new one empty.
  if (!tag.Read(source(w, path))) tag.Reset();
  // An empty field adds no item, but empties one the tag has.
  auto set = [&tag](std::string_view name, const std::string& value) {
    if (!value.empty() || !tag.GetField(name).empty()) tag.SetField(name, value);
  };
  const TagSummary& v = w.values;
  set("Title", v.title);
  set("Artist", v.artist);
  set("Album", v.album);
  set("Year", v.year);
  set("Genre", v.genre);
  set("Comment", v.comment);
  if (w.track) tag.SetField("Track", std::to_string(*w.track));
  return tag.Write(path, &why);
}

// The ID3 tags and the Ogg reader share their setters' names: one filler
// serves them all. `Track` is the width of the tag's track field.
template <typename Tag, typename Track>
void fill(Tag& tag, const TagWrite& w) {
  const TagSummary& v = w.values;
  tag.SetTitle(v.title);
  tag.SetArtist(v.artist);
  tag.SetAlbum(v.album);
  tag.SetYear(v.year);
  tag.SetGenre(v.genre);
  tag.SetComment(v.comment);
  if (w.track) tag.SetTrack(static_cast<Track>(std::min<unsigned>(*w.track, std::numeric_limits<Track>::max())));
}

bool writeId3v1(const std::string& path, const TagWrite& w, std::string& why) {
  TID3v1 tag;
  if (!tag.Read(source(w, path))) tag.Reset();
  fill<TID3v1, uint8_t>(tag, w);
  return tag.Save(path, &why);
}

bool writeId3v2(const std::string& path, const TagWrite& w, std::string& why) {
  TID3v2 tag;
  if (!tag.Read(source(w, path))) tag.Reset();
  fill<TID3v2, uint16_t>(tag, w);
  return tag.Write(path, &why);
}

// Whether `shown` is what an ID3v1 field of `width` bytes makes of `whole`:
// the same text in Latin-1, '?' for what Latin-1 lacks, cut to the field.
bool id3v1FormOf(const std::string& shown, const std::string& whole, size_t width) {
  const std::string narrow = utf8ToLatin1Lossy(trimControlRight(shown));
  const std::string wide = utf8ToLatin1Lossy(trimControlRight(whole));
  return narrow == wide || (wide.size() > width && trimControlRight(wide.substr(0, width)) == narrow);
}

// The fields of an MP3 file's ID3v2 tag that keep their text: the values
// shown for a file with both tags come from its ID3v1 tag, so a field left as
// shown would put the short Latin-1 form over the ID3v2 tag's whole text.
// A field keeps it when its value is the ID3v1 field and that field is the
// short form of the ID3v2 text.
struct KeptText {
  bool title = false, artist = false, album = false, year = false, genre = false, comment = false;
};

KeptText wholeTextKept(const TagSummary& values, const TID3v1& fileV1, const TID3v2& fileV2) {
  KeptText kept;
  auto keeps = [](const std::string& value, const std::string& shown, const std::string& whole, size_t width) {
    return value == shown && !whole.empty() && id3v1FormOf(shown, whole, width);
  };
  kept.title = keeps(values.title, fileV1.FullTitle(), fileV2.Title(), 30);
  kept.artist = keeps(values.artist, fileV1.FullArtist(), fileV2.Artist(), 30);
  kept.album = keeps(values.album, fileV1.FullAlbum(), fileV2.Album(), 30);
  kept.year = keeps(values.year, fileV1.Year(), fileV2.Year(), 4);
  kept.comment = keeps(values.comment, fileV1.FullComment(), fileV2.Comment(), 30);
  TID3v1 asGenre;
  asGenre.SetGenre(fileV2.Genre());
  kept.genre = values.genre == fileV1.GenreName() && !fileV2.Genre().empty() &&
               asGenre.GenreName() == fileV1.GenreName();
  return kept;
}

// ID3v1 holds 30 Latin-1 bytes a field; the ID3v2 tag beside it keeps the
// whole text in any script. Both change in one rewrite of the file.
bool writeMp3Tags(const std::string& path, const TagWrite& w, std::string& why) {
  TID3v1 v1;
  if (!v1.Read(source(w, path))) v1.Reset();
  TID3v2 v2;
  if (!v2.Read(source(w, path))) v2.Reset();
  TID3v1 fileV1;
  const bool hadV1 = fileV1.Read(path) && fileV1.Present();
  TID3v2 fileV2;
  if (!fileV2.Read(path)) fileV2.Reset();
  const KeptText kept = hadV1 && w.startFrom.empty() ? wholeTextKept(w.values, fileV1, fileV2) : KeptText{};
  fill<TID3v1, uint8_t>(v1, w);
  fill<TID3v2, uint16_t>(v2, w);
  if (kept.title) v2.SetTitle(fileV2.Title());
  if (kept.artist) v2.SetArtist(fileV2.Artist());
  if (kept.album) v2.SetAlbum(fileV2.Album());
  if (kept.year) v2.SetYear(fileV2.Year());
  if (kept.genre) v2.SetGenre(fileV2.Genre());
  if (kept.comment) v2.SetComment(fileV2.Comment());
  // A new ID3v2 tag takes the track number the ID3v1 tag holds.
  if (!w.track && v2.Track() == 0 && hadV1 && fileV1.Track()) v2.SetTrack(fileV1.Track());
  return rewriteFile(
      path,
      [&](InputFile& in, std::ostream& out) {
        const auto head = v2.newTagFor(in);
        const auto tail = v1.newTailFor(in, path);
        if (!head || !tail || head->replaces > in.size() - tail->replaces) return false;
        out.write(reinterpret_cast<const char*>(head->tag.data()), static_cast<std::streamsize>(head->tag.size()));
        if (!copyRange(in, head->replaces, in.size() - tail->replaces, out)) return false;
        out.write(tail->tail.data(), static_cast<std::streamsize>(tail->tail.size()));
        return static_cast<bool>(out);
      },
      &why);
}

bool writeFlac(const std::string& path, const TagWrite& w, std::string& why) {
  TFLACfile file;
  // The comment fields of the starting file; Write takes the stream of `path`.
  if (!file.Read(source(w, path))) {
    file.Reset();
    if (!w.startFrom.empty()) file.Read(path);
  }
  const TagSummary& v = w.values;
  file.SetTag("TITLE", v.title);
  file.SetTag("ARTIST", v.artist);
  file.SetTag("ALBUM", v.album);
  file.SetTag("DATE", v.year);
  file.SetTag("GENRE", v.genre);
  file.SetTag("COMMENT", v.comment);
  if (w.track) file.SetTag("TRACKNUMBER", std::to_string(*w.track));
  return file.Write(path, true, &why);
}

bool writeOgg(const std::string& path, const TagWrite& w, std::string& why) {
  TOggVorbis file;
  if (!file.Read(source(w, path))) file.Reset();
  fill<TOggVorbis, uint8_t>(file, w);
  return file.Write(path, &why);
}

bool writeWma(const std::string& path, const TagWrite& w, std::string& why) {
  WMAAttributes record;
  WMAAttributes start;
  if (readWmaAttributes(source(w, path), start)) record.TrackNumber = start.TrackNumber;
  const TagSummary& v = w.values;
  record.Title = v.title;
  record.Author = v.artist;
  record.AlbumTitle = v.album;
  record.Year = v.year;
  record.Genre = v.genre;
  record.Description = v.comment;
  record.EncodedBy = markText();
  if (w.track) record.TrackNumber = std::to_string(*w.track);
  return writeWmaAttributes(path, record, &why);
}

bool writeMp4(const std::string& path, const TagWrite& w, std::string& why) {
  std::optional<unsigned> track = w.track;
  if (!track && !w.startFrom.empty()) {
    Mp4TagFile start;
    if (start.open(w.startFrom) && start.tags().track) track = start.tags().track;
  }
  // TagLib saves into the file it opened, moving the media when the tag
  // grows: it edits a copy, which replaces the file only once TagLib reads
  // back what it wrote and the media are found unchanged.
  auto edit = [&](const std::string& copy) {
    {
      Mp4TagFile file;
      if (!file.open(copy)) return false;
      file.setTags(w.values, track, markText());
      if (!file.save()) return false;
    }
    Mp4TagFile back;
    return back.open(copy) && back.holds(w.values, track);
  };
  return editCopyThenReplace(path, edit, mp4MediaUnchanged, &why);
}

std::string failureMessage(int t, const std::string& path, const std::string& why) {
  std::string text;
  switch (t) {
    case target::kMp3Ape: case target::kApeApe: case target::kWavPackApe: case target::kTtaApe:
    case target::kOfrApe: case target::kMpcApe: case target::kAacApe:
      text = "Can not save APE tag to: " + path;
      break;
    case target::kMp3Id3v1: case target::kApeId3v1: case target::kTtaId3v1: case target::kOfrId3v1:
    case target::kMpcId3v1: case target::kAacId3v1:
      text = "Can not save ID3V1 tag to: " + path;
      break;
    case target::kFlacComments: text = "Can not save FLAC tag to: " + path; break;
    case target::kWma: text = "Could not save WMA Tag to " + path; break;
    case target::kOggComments: text = "Could not save OGG Tag to " + path; break;
    case target::kMp4: text = "Can not save MP4 tag to: " + path; break;
    default: text = "Can not save ID3V2 tag to: " + path; break;
  }
  return why.empty() ? text : text + " (" + why + ")";
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

std::string markText() { return "Made by Sondrel (https://www.sondrel-audio.org/)"; }

std::string writeTags(int t, const std::string& path, const TagWrite& w) {
  if (t < 0 || t > target::kMp4) return {};
  std::string why;
  const auto lock = TagFileLock::acquire(path, why);
  if (!lock) return failureMessage(t, path, why);
  return writeTags(t, *lock, w);
}

std::string writeTags(int t, const TagFileLock& lock, const TagWrite& w) {
  const std::string& path = lock.path();
  std::string why;
  bool written = true;
  switch (t) {
    case target::kMp3Ape: case target::kApeApe: case target::kWavPackApe: case target::kTtaApe:
    case target::kOfrApe: case target::kMpcApe: case target::kAacApe:
      written = writeApe(path, w, why);
      break;
    case target::kMp3Id3v1:
      written = writeMp3Tags(path, w, why);
      break;
    case target::kApeId3v1: case target::kTtaId3v1: case target::kOfrId3v1: case target::kMpcId3v1:
    case target::kAacId3v1:
      written = writeId3v1(path, w, why);
      break;
    case target::kMp3Id3v2: case target::kApeId3v2: case target::kFlacId3v2: case target::kTtaId3v2:
    case target::kOfrId3v2: case target::kOggId3v2: case target::kMpcId3v2: case target::kAacId3v2:
      written = writeId3v2(path, w, why);
      break;
    case target::kFlacComments: written = writeFlac(path, w, why); break;
    case target::kWma: written = writeWma(path, w, why); break;
    case target::kOggComments: written = writeOgg(path, w, why); break;
    case target::kMp4: written = writeMp4(path, w, why); break;
    default: break;
  }
  return written ? std::string{} : failureMessage(t, path, why);
}

int transferTarget(int outputFormat, const std::string& outputPath) {
  switch (outputFormat) {
    case 2: return target::kMp3Id3v1;
    case 3: return target::kWma;
    case 4: return target::kOggComments;
    case 5: return target::kApeApe;
    case 6: return target::kFlacComments;
    case 7: return target::kWavPackApe;
    case 8: return target::kMpcApe;
    case 9: return lowerExtension(outputPath) == ".aac" ? target::kAacApe : target::kMp4;
    default: return target::kNone;
  }
}

int formatOfTarget(int t) {
  if (t >= target::kMp3Ape && t <= target::kMp3Id3v2) return 2;
  if (t == target::kWma) return 3;
  if (t == target::kOggComments || t == target::kOggId3v2) return 4;
  if (t >= target::kApeApe && t <= target::kApeId3v2) return 5;
  if (t == target::kFlacComments || t == target::kFlacId3v2) return 6;
  if (t == target::kWavPackApe) return 7;
  if (t >= target::kMpcApe && t <= target::kMpcId3v2) return 8;
  if (t >= target::kAacApe && t <= target::kMp4) return 9;
  return 0;
}

}  // namespace sondrel::formats
