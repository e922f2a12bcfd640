// Ogg Vorbis files: stream header, Vorbis comments, and the comment rewrite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/id3v2.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {

class TOggVorbis : public AudioFileReader {
 public:
  TOggVorbis() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;
  // Rewrites the comment packet with the current fields; the reason of a
  // failure goes to `why`.
  bool Write(const std::string& path, std::string* why = nullptr);

  bool Valid() const override;
  int NominalBitRate() const { return nominalBitRate_; }  // kbit/s
  uint64_t Samples() const { return samples_; }
  double Duration() const override;
  int BitRate() const;  // average kbit/s
  // BitRate() as the property window keeps it, in 16 bits.
  int displayBitRate() const override { return static_cast<uint16_t>(BitRate()); }
  std::string ChannelModeName() const;

  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& Album() const { return album_; }
  uint8_t Track() const { return track_; }
  const std::string& Year() const { return year_; }
  const std::string& Genre() const { return genre_; }
  const std::string& Comment() const { return comment_; }
  const std::string& Vendor() const { return vendor_; }
  bool HasComments() const { return hasComments_; }
  void SetTitle(std::string_view v) { title_ = v; }
  void SetArtist(std::string_view v) { artist_ = v; }
  void SetAlbum(std::string_view v) { album_ = v; }
  void SetTrack(uint8_t v) { track_ = v; }
  void SetYear(std::string_view v) { year_ = v; }
  void SetGenre(std::string_view v) { genre_ = v; }
  void SetComment(std::string_view v) { comment_ = v; }

  TID3v2& ID3v2() { return id3v2_; }
  const TID3v2& ID3v2() const { return id3v2_; }

  // The comments, then an ID3v2 tag that takes room in front of the stream.
  std::vector<TagSummary> tagsPresent() const override;

 private:
  TID3v2 id3v2_;
  int nominalBitRate_ = 0;
  uint64_t samples_ = 0;
  int64_t id3v2Size_ = 0;
  std::string title_, artist_, album_, year_, genre_, comment_, vendor_;
  uint8_t track_ = 0;
  bool hasComments_ = false;
};

}  // namespace sondrel::formats
