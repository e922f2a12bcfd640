// Naming patterns: what each placeholder becomes, and that no value, however
// odd, makes a path that leaves the output folder, hides, adds a sub-folder
// of its own or holds a character a phone's or a car's file system refuses.
#include <gtest/gtest.h>

#include <string>

#include "convert/output_pattern.h"

namespace sondrel::convert {
namespace {

// The baseline fields. albumArtist, disc and folder stay at their defaults, which the cases show
// expand to the artist, disc 1, and no folder level; track 3 expands as "03".
NamingFields album() {
  NamingFields f;
  f.artist = "Nina Hagen";
  f.album = "Unbehagen";
  f.title = "African Reggae";
  f.genre = "Punk";
  f.year = "1979";
  f.track = 3;
  f.fileName = "03 african reggae";
  return f;
}

struct PatternCase {
  const char* name;
  std::string pattern;
  NamingFields fields;
  std::string expected;
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, GiveTheirPath) {
  const PatternCase& c = GetParam();
  // Compares the whole expanded path, separators included.
  EXPECT_EQ(expandPattern(c.pattern, c.fields), c.expected);
}

// Starts from album() and applies one change, so each case differs from the baseline only in the
// fields its lambda sets; a lambda without captures converts to the function pointer taken.
NamingFields with(void (*change)(NamingFields&)) {
  NamingFields f = album();
  change(f);
  return f;
}

// Placeholders match in any letter case; a track below 100 is padded to two digits; empty or blank
// fields become "Unknown …" and track 0 becomes "00"; an unknown placeholder stays as text with
// its angle brackets turned into underscores.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Patterns,
    ::testing::Values(
        PatternCase{"library", "<artist>/<album>/<track> - <title>", album(),
                    "Nina Hagen/Unbehagen/03 - African Reggae"},
        PatternCase{"every_field", "<genre>/<year>/<albumartist>/<disc>-<track> <filename>", album(),
                    "Punk/1979/Nina Hagen/1-03 03 african reggae"},
        PatternCase{"album_artist_wins", "<albumartist>/<artist>",
                    with([](NamingFields& f) { f.albumArtist = "Various"; }), "Various/Nina Hagen"},
        PatternCase{"letter_case", "<ARTIST>/<Title>", album(), "Nina Hagen/African Reggae"},
        PatternCase{"three_digit_track_and_disc", "<disc>-<track>",
                    with([](NamingFields& f) {
                      // A track over 99 keeps all three digits rather than being cut to two.
                      f.track = 104;
                      f.disc = 2;
                    }),
                    "2-104"},
        PatternCase{"empty_fields", "<artist>/<album>/<track> - <title> (<year>, <genre>)",
                    with([](NamingFields& f) { f = NamingFields{}; }),
                    "Unknown Artist/Unknown Album/00 - Unknown Title (Unknown Year, Unknown Genre)"},
        PatternCase{"blank_fields_are_empty", "<artist>", with([](NamingFields& f) { f.artist = "  \t "; }),
                    "Unknown Artist"},
        PatternCase{"folder_mirrors_the_tree", "<folder>/<filename>",
                    with([](NamingFields& f) { f.folder = "Rock/Nina Hagen/1979"; }),
                    "Rock/Nina Hagen/1979/03 african reggae"},
        PatternCase{"no_folder_for_a_single_file", "<folder>/<filename>", album(), "03 african reggae"},
        PatternCase{"unknown_placeholder_is_text", "<mood>/<title>", album(), "_mood_/African Reggae"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each level of the path is cleaned on its own: a slash inside a value becomes "_", a leading dot
// and every character of a dots-only level become "_", a leading slash and empty levels are
// dropped, and a path left with nothing falls back to the file name.
INSTANTIATE_TEST_SUITE_P(
    HostileValues, Patterns,
    ::testing::Values(
        // A value's slash is a character, not a folder.
        PatternCase{"slash_in_a_value", "<artist>/<title>", with([](NamingFields& f) { f.artist = "AC/DC"; }),
                    "AC_DC/African Reggae"},
        PatternCase{"fat_characters", "<title>",
                    with([](NamingFields& f) { f.title = "What? \"Me\" <a|b> c:d*e\\f"; }),
                    "What_ _Me_ _a_b_ c_d_e_f"},
        PatternCase{"control_characters", "<title>", with([](NamingFields& f) { f.title = "a\tb\nc\x7F"; }),
                    "a_b_c_"},
        PatternCase{"dots_cannot_climb", "<artist>/<album>/<title>",
                    with([](NamingFields& f) {
                      // Dots-only values at every level, each becoming as many underscores as it
                      // had dots.
                      f.artist = "..";
                      f.album = ".";
                      f.title = "...";
                    }),
                    "__/_/___"},
        PatternCase{"the_pattern_cannot_climb_either", "../../<title>/./x", album(), "__/__/African Reggae/_/x"},
        PatternCase{"no_absolute_path", "/etc/<title>", album(), "etc/African Reggae"},
        PatternCase{"no_hidden_names", "<artist>", with([](NamingFields& f) { f.artist = ".38 Special"; }),
                    "_38 Special"},
        PatternCase{"inner_dots_stay", "<artist>", with([](NamingFields& f) { f.artist = "R.E.M."; }), "R.E.M."},
        PatternCase{"empty_levels_go", "<folder>//<title>/", album(), "African Reggae"},
        PatternCase{"nothing_left_takes_the_file_name", "//", album(), "03 african reggae"},
        PatternCase{"a_folder_with_dots", "<folder>/<title>", with([](NamingFields& f) { f.folder = "a/../b"; }),
                    "a/__/b/African Reggae"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name holds 255 bytes; a file's keeps room for "_1" and its extension,
// and a long title is cut where no UTF-8 character is split.
TEST(Patterns, LongValuesAreCutWithinAName) {
  NamingFields f = album();
  f.title.clear();
  // "é" is two bytes in UTF-8, so 200 of them make 400 bytes of title.
  for (int i = 0; i < 200; ++i) f.title += "é";  // 400 bytes
  f.artist = std::string(300, 'a');
  const std::string path = expandPattern("<artist>/<title>", f);
  const size_t slash = path.find('/');
  ASSERT_NE(slash, std::string::npos);
  // The 300-byte artist is cut to exactly 255 bytes, so the separator sits at index 255.
  EXPECT_EQ(slash, 255u);
  const std::string name = path.substr(slash + 1);
  // The file name is cut shorter than a folder level, to between 230 and 239 bytes.
  EXPECT_LE(name.size(), 239u);
  EXPECT_GE(name.size(), 230u);
  // Every character of the title is two bytes, so an odd length would mean a cut inside one.
  EXPECT_EQ(name.size() % 2, 0u) << "a two-byte character was split";
}

}  // namespace
}  // namespace sondrel::convert
