/*
 * Wraps a TagLib MP4 file so callers can open a path, read its tag fields and stream properties,
 * change the fields with setTags and write them with save. Every reader returns empty or zero
 * values while no file is held, and close() clears the held file, the size and the AAC channel
 * count together. For AAC streams the channel count is taken from the stream's decoder
 * configuration through mp4AacChannels and is preferred over TagLib's figure; otherwise TagLib's
 * properties answer. Exceptions thrown by TagLib in open and save become a false result.
 */
#include "formats/mp4_tags.h"

#include <filesystem>

#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>

#include "formats/mp4_audio_config.h"

namespace sondrel::formats {
namespace {

// Both conversions use UTF-8; holds() compares against a value passed through both, so a change
// either conversion makes does not count as a mismatch.
std::string fromTagLib(const TagLib::String& s) { return s.to8Bit(true); }
TagLib::String toTagLib(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

}  // namespace

Mp4TagFile::Mp4TagFile() = default;
Mp4TagFile::~Mp4TagFile() = default;

bool Mp4TagFile::open(const std::string& path) {
  // Closing first means a failed open leaves the object empty rather than still holding the
  // previous file.
  close();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    // The second argument asks TagLib to read audio properties, with Average accuracy.
    auto file = std::make_unique<TagLib::MP4::File>(path.c_str(), true, TagLib::AudioProperties::Average);
    // file_ is set only after this check, so the readers never see a file TagLib could not parse
    // or one without a tag.
    if (!file->isValid() || !file->tag()) return false;
    file_ = std::move(file);
    fileSize_ = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    const auto* properties = file_->audioProperties();
    // This runs only for AAC; a configuration that cannot be read leaves 0, which channels()
    // treats as unknown and falls back to TagLib.
    if (properties && properties->codec() == TagLib::MP4::Properties::AAC) aacChannels_ = mp4AacChannels(path).value_or(0);
    return true;
  } catch (...) {
    return false;
  }
}

void Mp4TagFile::close() {
  file_.reset();
  fileSize_ = 0;
  aacChannels_ = 0;
}

TagSummary Mp4TagFile::tags() const {
  TagSummary t;
  t.kind = "MP4";
  if (!file_) return t;
  const TagLib::MP4::Tag& tag = *file_->tag();
  t.title = fromTagLib(tag.title());
  t.artist = fromTagLib(tag.artist());
  t.album = fromTagLib(tag.album());
  // A year of 0 means none and becomes an empty string rather than "0".
  t.year = tag.year() ? std::to_string(tag.year()) : std::string{};
  t.genre = fromTagLib(tag.genre());
  t.comment = fromTagLib(tag.comment());
  t.track = tag.track();
  return t;
}

int Mp4TagFile::sampleRate() const {
  return file_ && file_->audioProperties() ? file_->audioProperties()->sampleRate() : 0;
}

int Mp4TagFile::channels() const {
  // The decoder configuration's count wins when known: an AAC entry that says 2 while its
  // configuration says 6 reports 6.
  if (aacChannels_ > 0) return aacChannels_;
  return file_ && file_->audioProperties() ? file_->audioProperties()->channels() : 0;
}

int Mp4TagFile::bitsPerSample() const {
  const auto* properties = file_ ? file_->audioProperties() : nullptr;
  // Only Apple Lossless reports a bit depth; every other codec gives 0.
  return properties && properties->codec() == TagLib::MP4::Properties::ALAC ? properties->bitsPerSample() : 0;
}

double Mp4TagFile::duration() const {
  // TagLib gives whole milliseconds, so the seconds have millisecond resolution.
  return file_ && file_->audioProperties() ? file_->audioProperties()->lengthInMilliseconds() / 1000.0 : 0;
}

void Mp4TagFile::setTags(const TagSummary& values, std::optional<unsigned> track, const std::string& markText) {
  if (!file_) return;
  TagLib::MP4::Tag& tag = *file_->tag();
  tag.setTitle(toTagLib(values.title));
  tag.setArtist(toTagLib(values.artist));
  tag.setAlbum(toTagLib(values.album));
  // The year item holds text; a year that is not a number is kept as it is.
  if (values.year.empty()) tag.removeItem("\251day");
  else tag.setItem("\251day", TagLib::StringList(toTagLib(values.year)));
  tag.setGenre(toTagLib(values.genre));
  tag.setComment(toTagLib(values.comment));
  // Without a track the stored track number is left unchanged.
  if (track) tag.setTrack(*track);
  // The tool item is written on every call, even when markText is empty.
  tag.setItem("\251too", TagLib::StringList(toTagLib(markText)));
}

bool Mp4TagFile::holds(const TagSummary& values, std::optional<unsigned> track) const {
  if (!file_) return false;
  // Expected values go through the same UTF-8 conversions setTags uses, so they are compared as
  // they would actually be stored.
  auto stored = [](const std::string& s) { return fromTagLib(toTagLib(s)); };
  const TagSummary t = tags();
  return t.title == stored(values.title) && t.artist == stored(values.artist) && t.album == stored(values.album) &&
         t.genre == stored(values.genre) && t.comment == stored(values.comment) && (!track || t.track == *track);
}

bool Mp4TagFile::save() {
  try {
    // Without an open file this gives false; an exception while writing also gives false.
    return file_ && file_->save();
  } catch (...) {
    return false;
  }
}

}  // namespace sondrel::formats
