/*
 * Checks the shell's text helpers at their edges: size and length formatting, the row's
 * information and type texts, extension and name splitting, the two extension tables and folder
 * creation.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/extensions.h"
#include "shell/folders.h"
#include "shell/list_texts.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::shell;

TEST(ListTexts, SizeTextBoundaries) {
  // A unit is used only above 1024 of the one below, and the count is cut rather than rounded:
  // 1025 bytes is 1 KB, 1048576 is still 1024 KB, and 3670016 (3.5 MB) reads 3 MB.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 Bytes"},          {1000, "1000 Bytes"},  {1024, "1024 Bytes"},     {1025, "1 KB"},
      {1048576, "1024 KB"},    {1048577, "1 MB"},     {3670016, "3 MB"},        {3 * 1048576, "3 MB"},
      {1073741824, "1024 MB"}, {1073741825, "1 GB"},  {5LL << 40, "5120 GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(ListTexts, RowTexts) {
  EXPECT_EQ(lengthText(0), "00:00:00");
  // Fractions of a second are dropped, not rounded: 59.999 s stays at 59.
  EXPECT_EQ(lengthText(59.999), "00:00:59");
  EXPECT_EQ(lengthText(3 * 3600 + 61.5), "03:01:01");
  // A length is no time of day: hours go on past 24.
  EXPECT_EQ(lengthText(25 * 3600 + 61), "25:01:01");
  EXPECT_EQ(lengthText(24 * 3600), "24:00:00");
  EXPECT_EQ(lengthText(123 * 3600 + 59.999), "123:00:59");
  EXPECT_EQ(informationText(44100, 2, 16), "Sampele Rate:44100 Hz,Channel:2,BPS:16bit");
  EXPECT_EQ(informationText(22050, 1, 0), "Sampele Rate:22050 Hz,Channel:1,BPS:undefined");
  EXPECT_EQ(typeText(".mp3"), "MP3");
  EXPECT_EQ(typeText(".Mp+"), "MP+");
  // 60 × 176400 bytes is 10584000 bytes, and 10584000 / 1048576 ≈ 10.094, shown to two places.
  EXPECT_EQ(cdTrackSizeText(60), "10.09 MB");
  // A dot in a folder name is no extension, and an extension keeps its case.
  EXPECT_EQ(extensionOf("/music/a.b/track"), "");
  EXPECT_EQ(extensionOf("/music/track.FLAC"), ".FLAC");
  EXPECT_EQ(fileNameOf("/music/x/track.flac"), "track.flac");
}

TEST(Extensions, ScanAndDropTables) {
  for (const char* name : {"a.wv", "a.OFR", "a.m4b", "a.cue", "a.MP+", "a.kar", "a.cda"})
    EXPECT_TRUE(IsSupportedFile(name)) << name;
  for (const char* name : {"a.aiff", "a.xm", "a.adx", "a.aix", "a.umx", "a.txt", "noext"}) {
    EXPECT_FALSE(IsSupportedFile(name)) << name;
  }
  // The drop table takes names the scan table refuses, such as .aiff and .xm.
  for (const char* name : {"a.aiff", "a.XM", "a.adx", "a.aix", "a.umx", "a.flac"}) EXPECT_TRUE(isDroppable(name)) << name;
  EXPECT_FALSE(isDroppable("a.txt"));
}

TEST(Folders, AddSlashAndForceFolder) {
  EXPECT_EQ(AddSlash(""), "");
  EXPECT_EQ(AddSlash("/a"), "/a/");
  EXPECT_EQ(AddSlash("/a/"), "/a/");
  test::TempDir dir;
  const std::string base = dir.path().string() + "/a";
  std::filesystem::create_directory(base);
  EXPECT_TRUE(ForceFolder(base + "/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/b/c"));
  EXPECT_TRUE(ForceFolder(base + "/b/c/"));  // already there
  // Neither the root nor a relative path counts as made.
  EXPECT_FALSE(ForceFolder("/"));
  EXPECT_FALSE(ForceFolder("relative/path"));
  // A level that cannot be made stops the walk; the levels before it stay.
  test::writeFile(base + "/file", "x");
  EXPECT_FALSE(ForceFolder(base + "/file/sub"));
}
