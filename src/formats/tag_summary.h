// The common fields of any kind of tag, as a file's tags are listed to people.
#pragma once

#include <string>

namespace sondrel::formats {

class TAPETag;
class TID3v1;
class TID3v2;
class TVorbisComment;

struct TagSummary {
  std::string kind;  // "APE", "ID3v1", "ID3v2", "Vorbis", "WMA"
  std::string title, artist, album, year, genre, comment;
  unsigned track = 0;  // 0 when none
};

TagSummary summarize(const TAPETag& tag);
TagSummary summarize(const TID3v1& tag);
TagSummary summarize(const TID3v2& tag);
TagSummary summarize(const TVorbisComment& comment);

}  // namespace sondrel::formats
