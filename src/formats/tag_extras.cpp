/*
 * Reads and writes what the basic tag fields leave out: the front cover, ReplayGain or R128 gains,
 * album artist and disc number. The kind of file is told by its extension, and each kind gets the
 * TagLib file class and tag type that hold its pictures and named texts. ADTS streams, whose
 * trailing APE tag TagLib cannot find, are rebuilt by hand. The public entry points catch
 * exceptions and answer with nothing, an empty text or a failure message instead.
 */
#include "formats/tag_extras.h"

#include <unistd.h>

#include <taglib/apefile.h>
#include <taglib/apefooter.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/aifffile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "formats/ape_tag.h"
#include "formats/input_file.h"

namespace sondrel::formats {
namespace {

namespace fs = std::filesystem;

// The kinds of file a cover is read from or written to, told by extension as
// TagLib itself tells them.
enum class Kind { None, Mpeg, Flac, Ogg, Opus, Speex, Ape, WavPack, Mpc, TrueAudio, Wav, Aiff, Mp4, Asf, Adts };

// Only the extension counts, compared in lower case: "Song.MP3" is Mpeg, and a name without an
// extension is None.
Kind kindOf(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp3" || ext == ".mp2" || ext == ".mp1") return Kind::Mpeg;
  if (ext == ".flac" || ext == ".fla") return Kind::Flac;
  if (ext == ".ogg" || ext == ".oga") return Kind::Ogg;
  if (ext == ".opus") return Kind::Opus;
  if (ext == ".spx") return Kind::Speex;
  if (ext == ".ape") return Kind::Ape;
  if (ext == ".wv") return Kind::WavPack;
  if (ext == ".mpc" || ext == ".mp+" || ext == ".mpp") return Kind::Mpc;
  if (ext == ".tta") return Kind::TrueAudio;
  if (ext == ".wav") return Kind::Wav;
  if (ext == ".aiff" || ext == ".aif") return Kind::Aiff;
  if (ext == ".mp4" || ext == ".m4a" || ext == ".m4b") return Kind::Mp4;
  if (ext == ".wma" || ext == ".asf") return Kind::Asf;
  if (ext == ".aac") return Kind::Adts;
  return Kind::None;
}

// TagLib sizes are unsigned int, so the length is narrowed to that type.
TagLib::ByteVector bytesOf(const std::string& s) {
  return TagLib::ByteVector(s.data(), static_cast<unsigned int>(s.size()));
}
std::string stringOf(const TagLib::ByteVector& v) { return std::string(v.data(), v.size()); }
TagLib::String toTagLib(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }
// to8Bit(true) gives UTF-8, the counterpart of toTagLib.
std::string fromTagLib(const TagLib::String& s) { return s.to8Bit(true); }

// Two decimals and a unit: -6.5 becomes "-6.50 dB".
std::string gainText(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", db);
  return text;
}

// Six decimals: 0.98765432 becomes "0.987654".
std::string peakText(double peak) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", peak);
  return text;
}

// The text items a write sets, in the order they are written.
std::vector<std::pair<std::string, std::string>> gainItems(const TagExtras& e) {
  // A TagExtras with neither gain gives an empty list, and each writer then sets no gain item.
  std::vector<std::pair<std::string, std::string>> items;
  if (e.track) {
    items.emplace_back("REPLAYGAIN_TRACK_GAIN", gainText(e.track->gainDb));
    items.emplace_back("REPLAYGAIN_TRACK_PEAK", peakText(e.track->peak));
  }
  if (e.album) {
    items.emplace_back("REPLAYGAIN_ALBUM_GAIN", gainText(e.album->gainDb));
    items.emplace_back("REPLAYGAIN_ALBUM_PEAK", peakText(e.album->peak));
  }
  return items;
}

// The MIME type comes from the image's own signature bytes. The stored type is used only where
// those bytes are not recognised. Width, height and depth stay 0 unless the caller passes them.
Picture pictureOf(const TagLib::ByteVector& data, const TagLib::String& mime, int width = 0, int height = 0,
                  int depth = 0) {
  Picture p;
  p.data = stringOf(data);
  p.mimeType = imageMimeType(p.data);
  if (p.mimeType.empty()) p.mimeType = fromTagLib(mime);
  p.width = width;
  p.height = height;
  p.depth = depth;
  return p;
}

// The front cover among pictures, else the first; pictures that hold no image
// (an empty frame, a link) are passed over.
template <typename List, typename IsFront, typename Make>
std::optional<Picture> pick(const List& list, IsFront isFront, Make make) {
  // Returns at the first usable front cover, and otherwise keeps the first usable picture of any
  // type. An item whose bytes are empty or of no recognised image format is skipped, so a list of
  // only such items gives nothing.
  std::optional<Picture> first;
  for (const auto& item : list) {
    Picture p = make(item);
    if (p.data.empty() || imageMimeType(p.data).empty()) continue;
    if (isFront(item)) return p;
    if (!first) first = std::move(p);
  }
  return first;
}

std::optional<Picture> fromId3v2(TagLib::ID3v2::Tag* tag) {
  if (!tag) return std::nullopt;
  using Frame = TagLib::ID3v2::AttachedPictureFrame;
  std::vector<Frame*> frames;
  // The cast keeps only the frames that are attached-picture frames.
  for (TagLib::ID3v2::Frame* f : tag->frameListMap()["APIC"])
    if (auto* picture = dynamic_cast<Frame*>(f)) frames.push_back(picture);
  return pick(frames, [](Frame* f) { return f->type() == Frame::FrontCover; },
              [](Frame* f) { return pictureOf(f->picture(), f->mimeType()); });
}

std::optional<Picture> fromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list) {
  using P = TagLib::FLAC::Picture;
  // FLAC picture blocks also carry dimensions and colour depth, and these are kept.
  return pick(list, [](P* p) { return p->type() == P::FrontCover; },
              [](P* p) { return pictureOf(p->data(), p->mimeType(), p->width(), p->height(), p->colorDepth()); });
}

std::optional<Picture> fromXiph(TagLib::Ogg::XiphComment* comment) {
  if (!comment) return std::nullopt;
  return fromFlacPictures(comment->pictureList());
}

std::optional<Picture> fromApe(TagLib::APE::Tag* tag) {
  if (!tag) return std::nullopt;
  // "Cover Art (Front)" first, then any other cover item; the value is a file
  // name, a zero byte, then the image.
  std::vector<TagLib::APE::Item> items;
  for (const auto& [key, item] : tag->itemListMap())
    if (item.type() == TagLib::APE::Item::Binary && key.upper().startsWith("COVER ART")) items.push_back(item);
  return pick(
      items, [](const TagLib::APE::Item& i) { return i.key().upper() == "COVER ART (FRONT)"; },
      [](const TagLib::APE::Item& i) {
        // An item without a zero byte has no image part and becomes an empty Picture, which pick()
        // skips. Keys are compared in upper case, so any spelling of the front-cover key counts as
        // front.
        const TagLib::ByteVector data = i.binaryData();
        const int zero = data.find('\0');
        return zero < 0 ? Picture{} : pictureOf(data.mid(static_cast<unsigned int>(zero) + 1), TagLib::String());
      });
}

std::optional<Picture> fromMp4(TagLib::MP4::Tag* tag) {
  // MP4 cover items have no picture type, so each counts as front and the first usable image is
  // taken.
  if (!tag || !tag->contains("covr")) return std::nullopt;
  const TagLib::MP4::CoverArtList list = tag->item("covr").toCoverArtList();
  return pick(list, [](const TagLib::MP4::CoverArt&) { return true; },
              [](const TagLib::MP4::CoverArt& c) { return pictureOf(c.data(), TagLib::String()); });
}

std::optional<Picture> fromAsf(TagLib::ASF::Tag* tag) {
  if (!tag) return std::nullopt;
  std::vector<TagLib::ASF::Picture> pictures;
  // Each WM/Picture attribute is converted to a picture before the choice is made.
  for (const TagLib::ASF::Attribute& a : tag->attribute("WM/Picture")) pictures.push_back(a.toPicture());
  return pick(pictures, [](const TagLib::ASF::Picture& p) { return p.type() == TagLib::ASF::Picture::FrontCover; },
              [](const TagLib::ASF::Picture& p) { return pictureOf(p.picture(), p.mimeType()); });
}

bool usable(const TagLib::File& file) { return file.isValid(); }

// Files are opened without reading audio properties. MPEG, TrueAudio, WAV and AIFF give their
// ID3v2 pictures only. FLAC prefers its picture blocks and falls back to an ID3v2 tag. ADTS and
// unknown kinds give nothing.
std::optional<Picture> readCover(const std::string& path) {
  const char* name = path.c_str();
  switch (kindOf(path)) {
    case Kind::Mpeg: {
      TagLib::MPEG::File f(name, false);
      return usable(f) && f.hasID3v2Tag() ? fromId3v2(f.ID3v2Tag()) : std::nullopt;
    }
    case Kind::Flac: {
      TagLib::FLAC::File f(name, false);
      if (!usable(f)) return std::nullopt;
      if (auto p = fromFlacPictures(f.pictureList())) return p;
      return f.hasID3v2Tag() ? fromId3v2(f.ID3v2Tag()) : std::nullopt;
    }
    // Tried as Vorbis, then Opus, then Ogg FLAC. The first kind that TagLib takes as valid
    // decides, even when its comment holds no picture.
    case Kind::Ogg: {
      // An Ogg file is Vorbis, Opus or FLAC inside.
      if (TagLib::Ogg::Vorbis::File f(name, false); usable(f)) return fromXiph(f.tag());
      if (TagLib::Ogg::Opus::File f(name, false); usable(f)) return fromXiph(f.tag());
      if (TagLib::Ogg::FLAC::File f(name, false); usable(f)) return fromXiph(f.tag());
      return std::nullopt;
    }
    case Kind::Opus: {
      TagLib::Ogg::Opus::File f(name, false);
      return usable(f) ? fromXiph(f.tag()) : std::nullopt;
    }
    case Kind::Speex: {
      TagLib::Ogg::Speex::File f(name, false);
      return usable(f) ? fromXiph(f.tag()) : std::nullopt;
    }
    case Kind::Ape: {
      TagLib::APE::File f(name, false);
      return usable(f) && f.hasAPETag() ? fromApe(f.APETag()) : std::nullopt;
    }
    case Kind::WavPack: {
      TagLib::WavPack::File f(name, false);
      return usable(f) && f.hasAPETag() ? fromApe(f.APETag()) : std::nullopt;
    }
    case Kind::Mpc: {
      TagLib::MPC::File f(name, false);
      return usable(f) && f.hasAPETag() ? fromApe(f.APETag()) : std::nullopt;
    }
    case Kind::TrueAudio: {
      TagLib::TrueAudio::File f(name, false);
      return usable(f) && f.hasID3v2Tag() ? fromId3v2(f.ID3v2Tag()) : std::nullopt;
    }
    case Kind::Wav: {
      TagLib::RIFF::WAV::File f(name, false);
      return usable(f) && f.hasID3v2Tag() ? fromId3v2(f.ID3v2Tag()) : std::nullopt;
    }
    case Kind::Aiff: {
      TagLib::RIFF::AIFF::File f(name, false);
      // For an AIFF file, tag() is its ID3v2 tag.
      return usable(f) && f.hasID3v2Tag() ? fromId3v2(f.tag()) : std::nullopt;
    }
    case Kind::Mp4: {
      TagLib::MP4::File f(name, false);
      return usable(f) ? fromMp4(f.tag()) : std::nullopt;
    }
    case Kind::Asf: {
      TagLib::ASF::File f(name, false);
      return usable(f) ? fromAsf(f.tag()) : std::nullopt;
    }
    case Kind::Adts:
    case Kind::None: return std::nullopt;
  }
  return std::nullopt;
}

// ---- writing ----

TagLib::FLAC::Picture* flacPicture(const Picture& p) {
  // Always typed as a front cover, whatever the source picture was. The object is returned raw for
  // addPicture to take.
  auto* picture = new TagLib::FLAC::Picture;
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setMimeType(toTagLib(p.mimeType));
  picture->setData(bytesOf(p.data));
  picture->setWidth(p.width);
  picture->setHeight(p.height);
  picture->setColorDepth(p.depth);
  return picture;
}

// Only front-cover APIC frames are removed before the new one is added, so other pictures stay.
// The frame list is copied first because removeFrame changes the map being read. For each gain
// item, every TXXX frame with that description is removed so that exactly one remains, written in
// Latin-1.
void writeId3v2(TagLib::ID3v2::Tag& tag, const TagExtras& e) {
  using Frame = TagLib::ID3v2::AttachedPictureFrame;
  if (e.cover) {
    const TagLib::ID3v2::FrameList frames = tag.frameListMap()["APIC"];
    for (TagLib::ID3v2::Frame* f : frames)
      if (auto* picture = dynamic_cast<Frame*>(f); picture && picture->type() == Frame::FrontCover)
        tag.removeFrame(picture, true);
    auto* frame = new Frame;
    frame->setType(Frame::FrontCover);
    frame->setMimeType(toTagLib(e.cover->mimeType));
    frame->setPicture(bytesOf(e.cover->data));
    tag.addFrame(frame);
  }
  for (const auto& [key, value] : gainItems(e)) {
    using Text = TagLib::ID3v2::UserTextIdentificationFrame;
    while (Text* old = Text::find(&tag, key)) tag.removeFrame(old, true);
    tag.addFrame(new Text(key, TagLib::StringList(toTagLib(value)), TagLib::String::Latin1));
  }
}

// Here too only front covers are replaced. Vorbis comments take the ReplayGain texts, each
// replacing an earlier field of that name. Opus comments instead lose all four ReplayGain fields
// and get R128 integers: a track gain of -6.5 dB is written as -2944.
void writeXiph(TagLib::Ogg::XiphComment& comment, const TagExtras& e, bool opus) {
  if (e.cover) {
    const auto pictures = comment.pictureList();
    for (TagLib::FLAC::Picture* p : pictures)
      if (p->type() == TagLib::FLAC::Picture::FrontCover) comment.removePicture(p, true);
    comment.addPicture(flacPicture(*e.cover));
  }
  if (!opus) {
    for (const auto& [key, value] : gainItems(e)) comment.addField(key, toTagLib(value), true);
    return;
  }
  // Opus players read R128 gains (and no peaks); the ReplayGain items would
  // be a second, disagreeing answer.
  for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                          "REPLAYGAIN_ALBUM_PEAK"})
    comment.removeFields(key);
  if (e.track) comment.addField("R128_TRACK_GAIN", std::to_string(r128GainOf(e.track->gainDb)), true);
  if (e.album) comment.addField("R128_ALBUM_GAIN", std::to_string(r128GainOf(e.album->gainDb)), true);
}

// The stored file name follows the MIME type only for PNG; any other image is named cover.jpg.
// setItem replaces an existing front-cover item, and addValue with replace set overwrites each
// gain item.
void writeApe(TagLib::APE::Tag& tag, const TagExtras& e) {
  if (e.cover) {
    // A file name, a zero byte, the image: what players read of the item.
    const std::string name = e.cover->mimeType == "image/png" ? "cover.png" : "cover.jpg";
    TagLib::ByteVector value = bytesOf(name);
    value.append('\0');
    value.append(bytesOf(e.cover->data));
    tag.setItem("Cover Art (Front)", TagLib::APE::Item("Cover Art (Front)", value, true));
  }
  for (const auto& [key, value] : gainItems(e)) tag.addValue(key, toTagLib(value), true);
}

// The covr item is replaced by a list holding only the new cover, so other covers are dropped. A
// MIME type outside the four listed gives the Unknown format. Gains become freeform items under
// the iTunes namespace, where itemText reads them back.
void writeMp4(TagLib::MP4::Tag& tag, const TagExtras& e) {
  if (e.cover) {
    const auto format = e.cover->mimeType == "image/png"   ? TagLib::MP4::CoverArt::PNG
                        : e.cover->mimeType == "image/jpeg" ? TagLib::MP4::CoverArt::JPEG
                        : e.cover->mimeType == "image/gif"  ? TagLib::MP4::CoverArt::GIF
                        : e.cover->mimeType == "image/bmp"  ? TagLib::MP4::CoverArt::BMP
                                                            : TagLib::MP4::CoverArt::Unknown;
    TagLib::MP4::CoverArtList list;
    list.append(TagLib::MP4::CoverArt(format, bytesOf(e.cover->data)));
    tag.setItem("covr", TagLib::MP4::Item(list));
  }
  for (const auto& [key, value] : gainItems(e))
    tag.setItem("----:com.apple.iTunes:" + key, TagLib::MP4::Item(TagLib::StringList(toTagLib(value))));
}

// setAttribute replaces every WM/Picture attribute with this one picture.
void writeAsf(TagLib::ASF::Tag& tag, const TagExtras& e) {
  if (e.cover) {
    TagLib::ASF::Picture picture;
    picture.setType(TagLib::ASF::Picture::FrontCover);
    picture.setMimeType(toTagLib(e.cover->mimeType));
    picture.setPicture(bytesOf(e.cover->data));
    tag.setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
  }
  for (const auto& [key, value] : gainItems(e)) tag.setAttribute(key, TagLib::ASF::Attribute(toTagLib(value)));
}

// An ADTS stream has no tag of its own; Sondrel ends it with an APE tag,
// which TagLib knows how to make but not where to find in such a file: the
// tag is rebuilt with TagLib and put where the old one was.
bool writeAdts(const std::string& path, const TagExtras& e) {
  // The end of the audio data is worked out first. An ID3v1 tag in the last 128 bytes moves it
  // back by 128, and an APE footer in the 32 bytes before that marks an old tag to replace.
  // Example: 10,000 bytes with ID3v1 give an end of 9,872. An old tag of 200 bytes in all starts
  // at 9,672, and a new 300-byte tag plus the 128-byte trailer written there makes the file 10,100
  // bytes.
  std::error_code ec;
  const auto size = static_cast<int64_t>(fs::file_size(path, ec));
  if (ec) return false;
  auto in = InputFile::open(path);
  if (!in) return false;
  // A trailing ID3v1 tag stays last.
  int64_t end = size;
  Bytes last;
  if (size >= 128 && in->readExact(size - 128, 3, last) && last[0] == 'T' && last[1] == 'A' && last[2] == 'G')
    end = size - 128;
  int64_t tagStart = end;
  TagLib::APE::Tag tag;
  Bytes footerBytes;
  if (end >= 32 && in->readExact(end - 32, 32, footerBytes) &&
      std::equal(footerBytes.begin(), footerBytes.begin() + 8, "APETAGEX")) {
    const TagLib::APE::Footer footer(TagLib::ByteVector(reinterpret_cast<const char*>(footerBytes.data()), 32));
    // completeTagSize counts an optional header and tagSize does not. The items are read from just
    // after any header, but tagStart goes back far enough to overwrite the header too.
    const int64_t whole = footer.completeTagSize();
    const int64_t items = footer.tagSize() - 32;
    Bytes body;
    // The old tag is used only when it fits inside the file and its size is at least the footer's
    // own 32 bytes. Otherwise the new tag goes at end and the old bytes stay in front of it.
    if (whole <= end && items >= 0 && in->readExact(end - footer.tagSize(), items, body)) {
      tagStart = end - whole;
      // The old items come along, parsed one by one from the tag's body.
      size_t at = 0;
      // Parsing stops at the footer's item count, at an item that parses to size 0, or when 8
      // bytes or fewer of body remain. A later item with the same key replaces an earlier one.
      for (unsigned i = 0; i < footer.itemCount() && at + 8 < body.size(); ++i) {
        TagLib::APE::Item item;
        item.parse(TagLib::ByteVector(reinterpret_cast<const char*>(body.data() + at), static_cast<unsigned int>(body.size() - at)));
        if (item.size() == 0) break;
        tag.setItem(item.key(), item);
        at += item.size();
      }
    }
  }
  writeApe(tag, e);
  // In place, as TagLib writes the other kinds: the file written here is a
  // temporary output or a copy, never one that stands under its name.
  Bytes trailer;
  // The trailer (the ID3v1 tag, if any) is read before writing, because a longer new tag would
  // overwrite it in the file.
  if (end < size && !in->readExact(end, size - end, trailer)) return false;
  TagLib::ByteVector rendered = tag.render();
  rendered.append(TagLib::ByteVector(reinterpret_cast<const char*>(trailer.data()), static_cast<unsigned int>(trailer.size())));
  // The reading handle is closed before the file is opened for writing.
  in.reset();
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  out.seekp(tagStart);
  out.write(rendered.data(), rendered.size());
  out.close();
  if (!out) return false;
  const int64_t newSize = tagStart + static_cast<int64_t>(rendered.size());
  // Truncation is needed only when the new tag is shorter than the old one, since the file then
  // keeps stale bytes past newSize.
  return newSize >= size || ::truncate(path.c_str(), newSize) == 0;
}

// Monkey's Audio, WavPack and Musepack files all carry an APE tag.
template <typename File>
bool writeApeTagOf(const char* name, const TagExtras& e) {
  // APETag(true) creates a tag where the file has none.
  File f(name, false);
  if (!f.isValid()) return false;
  writeApe(*f.APETag(true), e);
  return f.save();
}

// Returns whether the save succeeded. MPEG saves only ID3v2, at version 2.3. FLAC replaces front
// pictures among its own picture blocks and writes gains into its Vorbis comment, created if
// missing. A .ogg file is written as Vorbis only, though reading also tries Opus and FLAC. Speex,
// TrueAudio, WAV, AIFF and unknown kinds are left untouched and count as success.
bool writeExtras(const std::string& path, const TagExtras& e, Kind kind) {
  const char* name = path.c_str();
  switch (kind) {
    case Kind::Mpeg: {
      TagLib::MPEG::File f(name, false);
      if (!f.isValid()) return false;
      writeId3v2(*f.ID3v2Tag(true), e);
      // Only the ID3v2 tag changes; an ID3v1 tag beside it stays as it is.
      return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                    TagLib::File::DoNotDuplicate);
    }
    case Kind::Flac: {
      TagLib::FLAC::File f(name, false);
      if (!f.isValid()) return false;
      if (e.cover) {
        const auto pictures = f.pictureList();
        for (TagLib::FLAC::Picture* p : pictures)
          if (p->type() == TagLib::FLAC::Picture::FrontCover) f.removePicture(p, true);
        f.addPicture(flacPicture(*e.cover));
      }
      for (const auto& [key, value] : gainItems(e)) f.xiphComment(true)->addField(key, toTagLib(value), true);
      return f.save();
    }
    case Kind::Ogg: {
      TagLib::Ogg::Vorbis::File f(name, false);
      if (!f.isValid() || !f.tag()) return false;
      writeXiph(*f.tag(), e, false);
      return f.save();
    }
    case Kind::Opus: {
      TagLib::Ogg::Opus::File f(name, false);
      if (!f.isValid() || !f.tag()) return false;
      writeXiph(*f.tag(), e, true);
      return f.save();
    }
    case Kind::Ape: return writeApeTagOf<TagLib::APE::File>(name, e);
    case Kind::WavPack: return writeApeTagOf<TagLib::WavPack::File>(name, e);
    case Kind::Mpc: return writeApeTagOf<TagLib::MPC::File>(name, e);
    case Kind::Mp4: {
      TagLib::MP4::File f(name, false);
      if (!f.isValid() || !f.tag()) return false;
      writeMp4(*f.tag(), e);
      return f.save();
    }
    case Kind::Asf: {
      TagLib::ASF::File f(name, false);
      if (!f.isValid() || !f.tag()) return false;
      writeAsf(*f.tag(), e);
      return f.save();
    }
    case Kind::Adts: return writeAdts(path, e);
    // WAV outputs carry no tags; the other kinds are never written.
    default: return true;
  }
}

// ---- reading gains ----

// The text of one item, by the way each kind stores a named text.
std::string itemText(const std::string& path, const std::string& key) {
  // The same key reaches each kind's store. Vorbis fields are found by exact key and APE items by
  // the upper-case key. ID3v2 TXXX frames are found by description, with the value in the second
  // field, since the first holds the description. MP4 uses freeform iTunes items, ASF uses
  // attributes, and ADTS uses the project's own APE reader. A missing item or a file that does not
  // open gives an empty text.
  const char* name = path.c_str();
  const auto xiph = [&key](TagLib::Ogg::XiphComment* c) -> std::string {
    if (!c) return {};
    const auto& map = c->fieldListMap();
    const auto it = map.find(key);
    return it == map.end() || it->second.isEmpty() ? std::string() : fromTagLib(it->second.front());
  };
  const auto ape = [&key](TagLib::APE::Tag* t) -> std::string {
    if (!t) return {};
    const auto& map = t->itemListMap();
    const auto it = map.find(TagLib::String(key).upper());
    return it == map.end() ? std::string() : fromTagLib(it->second.toString());
  };
  const auto id3 = [&key](TagLib::ID3v2::Tag* t) -> std::string {
    if (!t) return {};
    auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find(t, key);
    return frame && frame->fieldList().size() > 1 ? fromTagLib(frame->fieldList()[1]) : std::string();
  };
  switch (kindOf(path)) {
    case Kind::Mpeg: {
      TagLib::MPEG::File f(name, false);
      return f.isValid() && f.hasID3v2Tag() ? id3(f.ID3v2Tag()) : std::string();
    }
    case Kind::Flac: {
      TagLib::FLAC::File f(name, false);
      return f.isValid() ? xiph(f.xiphComment()) : std::string();
    }
    case Kind::Ogg: {
      TagLib::Ogg::Vorbis::File f(name, false);
      return f.isValid() ? xiph(f.tag()) : std::string();
    }
    case Kind::Opus: {
      TagLib::Ogg::Opus::File f(name, false);
      return f.isValid() ? xiph(f.tag()) : std::string();
    }
    case Kind::Ape: {
      TagLib::APE::File f(name, false);
      return f.isValid() ? ape(f.APETag()) : std::string();
    }
    case Kind::WavPack: {
      TagLib::WavPack::File f(name, false);
      return f.isValid() ? ape(f.APETag()) : std::string();
    }
    case Kind::Mpc: {
      TagLib::MPC::File f(name, false);
      return f.isValid() ? ape(f.APETag()) : std::string();
    }
    case Kind::Mp4: {
      TagLib::MP4::File f(name, false);
      if (!f.isValid() || !f.tag() || !f.tag()->contains("----:com.apple.iTunes:" + key)) return {};
      const TagLib::StringList values = f.tag()->item("----:com.apple.iTunes:" + key).toStringList();
      return values.isEmpty() ? std::string() : fromTagLib(values.front());
    }
    case Kind::Asf: {
      TagLib::ASF::File f(name, false);
      if (!f.isValid() || !f.tag()) return {};
      const TagLib::ASF::AttributeList list = f.tag()->attribute(key);
      return list.isEmpty() ? std::string() : fromTagLib(list.front().toString());
    }
    case Kind::Adts: {
      TAPETag tag;
      return tag.Read(path) ? tag.GetField(key) : std::string();
    }
    default: return {};
  }
}

}  // namespace

// Recognised only by leading signature bytes, never by name; WebP needs RIFF at the start and WEBP
// at offset 8. Anything else, including data shorter than a signature, gives an empty text.
std::string imageMimeType(const std::string& d) {
  const auto starts = [&d](std::string_view magic) { return d.size() >= magic.size() && d.compare(0, magic.size(), magic) == 0; };
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  if (starts("RIFF") && d.size() >= 12 && d.compare(8, 4, "WEBP") == 0) return "image/webp";
  return {};
}

// A missing path, a folder or a device gives nothing without TagLib opening it, and so does any
// exception during reading.
std::optional<Picture> readFrontCover(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  try {
    return readCover(path);
  } catch (...) {
    return std::nullopt;
  }
}

// FileRef picks the file class itself, unlike the rest of this file. A failure leaves both fields
// as the struct constructs them.
ExtraFields readExtraFields(const std::string& path) {
  ExtraFields fields;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fields;
  try {
    const TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull() || !ref.file()) return fields;
    const TagLib::PropertyMap map = ref.file()->properties();
    if (const auto it = map.find("ALBUMARTIST"); it != map.end() && !it->second.isEmpty())
      fields.albumArtist = fromTagLib(it->second.front());
    if (const auto it = map.find("DISCNUMBER"); it != map.end() && !it->second.isEmpty()) {
      // "2" or "2/3": the disc is the leading number.
      const std::string text = fromTagLib(it->second.front());
      // Only the leading digits count: "2/3" gives 2, "12" gives 12 and "x" gives 0. The loop
      // stops once the value passes 100000, so it cannot overflow.
      unsigned disc = 0;
      for (char c : text) {
        if (c < '0' || c > '9' || disc > 100000) break;
        disc = disc * 10 + static_cast<unsigned>(c - '0');
      }
      fields.disc = disc;
    }
  } catch (...) {
  }
  return fields;
}

int r128GainOf(double replayGainDb) {
  // R128 gains are to -23 LUFS, five below ReplayGain's reference.
  const double q78 = std::round((replayGainDb - 5.0) * 256.0);
  return static_cast<int>(std::clamp(q78, -32768.0, 32767.0));
}

// With no cover and no gain, no file is opened and success is reported. kindFrom lets a file whose
// own name has another extension, or none, be written as a different kind; an empty kindFrom uses
// the extension of path.
std::string writeTagExtras(const std::string& path, const TagExtras& extras, const std::string& kindFrom) {
  if (!extras.cover && !extras.track && !extras.album) return {};
  bool ok = false;
  try {
    ok = writeExtras(path, extras, kindOf(kindFrom.empty() ? path : kindFrom));
  } catch (...) {
    ok = false;
  }
  return ok ? std::string() : "Could not save the cover art and ReplayGain to " + path;
}

// Opus files list the two R128 gains, turned back into dB by dividing by 256, so -2944 shows as
// -11.50 dB. Other kinds list the four ReplayGain texts as stored. Missing items are left out, and
// an exception returns whatever lines were collected so far.
std::string replayGainText(const std::string& path) {
  std::string text;
  try {
    if (kindOf(path) == Kind::Opus) {
      for (const auto& [key, label] : {std::pair{"R128_TRACK_GAIN", "r128 track gain"}, {"R128_ALBUM_GAIN", "r128 album gain"}}) {
        const std::string value = itemText(path, key);
        if (value.empty()) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%s: %s (%.2f dB to -23 LUFS)\n", label, value.c_str(),
                      std::atof(value.c_str()) / 256.0);
        text += line;
      }
      return text;
    }
    for (const auto& [key, label] : {std::pair{"REPLAYGAIN_TRACK_GAIN", "replaygain track gain"},
                                     {"REPLAYGAIN_TRACK_PEAK", "replaygain track peak"},
                                     {"REPLAYGAIN_ALBUM_GAIN", "replaygain album gain"},
                                     {"REPLAYGAIN_ALBUM_PEAK", "replaygain album peak"}}) {
      const std::string value = itemText(path, key);
      if (!value.empty()) text += std::string(label) + ": " + value + "\n";
    }
  } catch (...) {
  }
  return text;
}

}  // namespace sondrel::formats
