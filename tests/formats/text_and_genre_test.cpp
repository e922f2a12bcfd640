/*
 * Checks the text conversions and the genre table against fixed byte cases. Legacy text is kept
 * when it is valid UTF-8 and is otherwise read as Latin-1. Fixed-width fields drop a character cut
 * by the field's end. UTF-16 is read in both byte orders, with surrogate pairs. Latin-1 output is
 * given only when every character fits. Byte and character cuts keep whole characters. Genre
 * lookup ignores case and reports a miss as 255.
 */
#include <gtest/gtest.h>

#include "formats/genres.h"
#include "formats/text_encoding.h"

namespace sondrel::formats {
namespace {

// The view points into s, so s must outlive it; each use here passes it straight into one call.
ByteView view(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(TextEncoding, LegacyBytesAreUtf8WhenValidElseLatin1) {
  struct Case {
    std::string bytes, utf8;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},             // already UTF-8
      {"Caf\xE9", "Caf\xC3\xA9"},                 // Latin-1 e acute
      {"\xC3", "\xC3\x83"},                       // a lone lead byte is Latin-1
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // encoded surrogate is not UTF-8
  };
  // Streaming c.bytes names the failing input in the report.
  for (const auto& c : cases) EXPECT_EQ(legacyToUtf8(view(c.bytes)), c.utf8) << c.bytes;
}

TEST(TextEncoding, FixedFieldDropsACharacterCutByTheFieldEnd) {
  EXPECT_EQ(fixedFieldToUtf8(view("ab\xE6\x97")), "ab");
  EXPECT_EQ(fixedFieldToUtf8(view("ab\xE6\x97\xA5")), "ab\xE6\x97\xA5");
  // The literal is split so that \xE9 and b are not read as one hex escape.
  EXPECT_EQ(fixedFieldToUtf8(view("a\xE9" "b")), "a\xC3\xA9" "b");
}

TEST(TextEncoding, Utf16BothByteOrdersAndSurrogates) {
  EXPECT_EQ(utf16ToUtf8(view(std::string("A\0\xFF\0", 4)), false), "A\xC3\xBF");  // U+00FF survives
  EXPECT_EQ(utf16ToUtf8(view(std::string("\0A\x01\xFF", 4)), true), "A\xC7\xBF");
  EXPECT_EQ(utf16ToUtf8(view(std::string("\x3D\xD8\x00\xDE", 4)), false), "\xF0\x9F\x98\x80");
  // A high surrogate with no low half after it still yields one character rather than nothing.
  EXPECT_EQ(utf16ToUtf8(view(std::string("\x3D\xD8", 2)), false), "\xEF\xBF\xBD");
}

TEST(TextEncoding, Latin1OutOnlyWhenItFits) {
  EXPECT_EQ(utf8ToLatin1("Caf\xC3\xA9").value(), "Caf\xE9");
  EXPECT_FALSE(utf8ToLatin1("\xE6\x97\xA5").has_value());
  EXPECT_EQ(utf8ToLatin1Lossy("a\xE6\x97\xA5z"), "a?z");
}

TEST(TextEncoding, CuttingKeepsWholeCharacters) {
  // With a limit of 2 bytes, the two-byte character after "a" would straddle the limit, so only
  // "a" is kept; utf8Prefix counts characters, so 2 of them are 4 bytes.
  EXPECT_EQ(utf8CutBytes("a\xC3\xA9", 2), "a");
  EXPECT_EQ(utf8Prefix("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(trimControl(" \t x \r\n"), "x");
}

TEST(Genres, LookupIgnoresCaseAndMissesGive255) {
  // There are 148 names, at indices 0 to 147, so 148 falls off the end and gives an empty name, as
  // 255 does.
  EXPECT_EQ(genreTable().size(), 148u);
  EXPECT_EQ(genreIndexOf("rock"), 17);
  EXPECT_EQ(genreIndexOf("Psychadelic"), 67);
  EXPECT_EQ(genreIndexOf("Bebob"), 85);
  EXPECT_EQ(genreIndexOf("A capella"), 123);
  EXPECT_EQ(genreIndexOf("Synthpop"), 147);
  EXPECT_EQ(genreIndexOf("Polka Techno"), 255);
  EXPECT_EQ(genreIndexOf(""), 255);
  EXPECT_EQ(GenreName(17), "Rock");
  EXPECT_EQ(GenreName(148), "");
  EXPECT_EQ(GenreName(255), "");
}

}  // namespace
}  // namespace sondrel::formats
