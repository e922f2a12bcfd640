// The header of a written cue sheet names the disc its tracks came from: a
// field of the source sheets where all tracks agree on it, the placeholder
// where they do not or have none (files of their own).
#include <gtest/gtest.h>

#include "convert/cue_sheet_writer.h"

namespace sondrel::convert {
namespace {

std::vector<std::string> headerOf(const std::vector<SheetDisc>& discs, bool image) {
  std::vector<SheetTrack> tracks;
  for (const SheetDisc& d : discs) {
    SheetTrack t;
    t.file = "/out/t.wav";
    t.title = "t";
    t.disc = d;
    tracks.push_back(t);
  }
  const auto lines = image ? imageCueSheet("CDImage.wav", tracks, 44100) : trackCueSheet(tracks);
  return {lines.begin(), lines.begin() + 5};
}

const SheetDisc kLive{"The Band", "Live at Home", "1999", "Progressive Rock"};
const SheetDisc kStudio{"The Band", "In the Studio", "2001", "Rock"};
const std::vector<std::string> kPlaceholders = {"REM COMMENT \"Sondrel\"", "REM DATE 2008", "REM GENRE Other",
                                                "PERFORMER \"Artist\"", "TITLE \"Title\""};

struct Case {
  const char* name;
  std::vector<SheetDisc> discs;
  std::vector<std::string> header;
};

TEST(CueSheetDisc, HeaderNamesTheDiscTheTracksAgreeOn) {
  const Case cases[] = {
      {"one sheet", {kLive, kLive},
       {"REM COMMENT \"Sondrel\"", "REM DATE 1999", "REM GENRE \"Progressive Rock\"", "PERFORMER \"The Band\"",
        "TITLE \"Live at Home\""}},
      {"two sheets of one band", {kLive, kStudio},
       {"REM COMMENT \"Sondrel\"", "REM DATE 2008", "REM GENRE Other", "PERFORMER \"The Band\"", "TITLE \"Title\""}},
      {"a sheet's track and a file", {kLive, SheetDisc{}}, kPlaceholders},
      {"files only", {SheetDisc{}, SheetDisc{}}, kPlaceholders},
      {"no track", {}, kPlaceholders},
  };
  for (const Case& c : cases)
    for (bool image : {true, false}) EXPECT_EQ(headerOf(c.discs, image), c.header) << c.name << (image ? " (image)" : "");
  // The split sheet describes one file of no sheet.
  const auto split = splitCueSheet("/music/live.flac", {100});
  EXPECT_EQ(std::vector<std::string>(split.begin(), split.begin() + 5), kPlaceholders);
}

}  // namespace
}  // namespace sondrel::convert
