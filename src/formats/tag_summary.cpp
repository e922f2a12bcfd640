/*
 * Maps each tag reader onto one TagSummary, labelled with its kind. APE items are read by name,
 * and their track text goes through trackNumberValue.
 */
#include "formats/tag_summary.h"

#include "formats/ape_tag.h"
#include "formats/id3v1.h"
#include "formats/id3v2.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {

TagSummary summarize(const TAPETag& t) {
  return {"APE", t.GetField("Title"), t.GetField("Artist"), t.GetField("Album"), t.GetField("Year"),
          t.GetField("Genre"), t.GetField("Comment"), trackNumberValue(t.GetField("Track"))};
}

// ID3v1 takes the Full getters and GenreName, turning the genre byte into its name.
TagSummary summarize(const TID3v1& t) {
  return {"ID3v1", t.FullTitle(), t.FullArtist(), t.FullAlbum(), t.Year(), t.GenreName(), t.FullComment(), t.Track()};
}

TagSummary summarize(const TID3v2& t) {
  return {"ID3v2", t.Title(), t.Artist(), t.Album(), t.Year(), t.Genre(), t.Comment(), t.Track()};
}

TagSummary summarize(const TVorbisComment& c) {
  return {"Vorbis", c.Title(), c.Artist(), c.Album(), c.Year(), c.Genre(), c.Comment(), c.Track()};
}

}  // namespace sondrel::formats
