// The file list: adding by every route, and the list commands with the count
// of checked rows and the status text that follows it.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/file_list.h"
#include "support/recording_port.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

using namespace sondrel;
using namespace sondrel::shell;
using sondrel::test::fixture;
namespace fs = std::filesystem;

namespace {

using test::RecordingPort;

// The engine and port are declared before the list, so they are built before the list that is
// constructed from them.
struct ListFixture : ::testing::Test {
  audio::Engine engine;
  RecordingPort port;
  FileList list{engine, port};
  test::TempDir dir;

  // Copies a fixture into the temporary folder under a relative name and creates any missing
  // folders. Overwriting lets repeated calls, such as the ones in ListCommands' loop, reuse the
  // same file names.
  std::string copy(const std::string& name, const std::string& as) {
    const std::string to = dir.file(as);
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(fixture(name), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // Returns the row captions in display order, which the tests compare as whole lists.
  std::vector<std::string> captions() const {
    std::vector<std::string> c;
    for (int i = 0; i < list.rowCount(); ++i) c.push_back(list.row(i).caption);
    return c;
  }
};

// A new row shows the file's base name, length, type and stream details, and starts checked.
// Status slot 1 then carries the checked count.
TEST_F(ListFixture, AddFileFillsTheRowAndRecord) {
  list.addFile(fixture("lossless.flac"));
  ASSERT_EQ(list.rowCount(), 1);
  const FileRow& r = list.row(0);
  EXPECT_EQ(r.caption, "lossless.flac");
  EXPECT_EQ(r.lengthText, "00:00:03");
  EXPECT_EQ(r.typeText, "FLAC");
  EXPECT_EQ(r.infoText, "Sampele Rate:44100 Hz,Channel:2,BPS:16bit");
  EXPECT_TRUE(r.checked);
  EXPECT_EQ(r.item->rowKind, RowKind::File);
  EXPECT_EQ(r.item->decoder, 3);
  EXPECT_EQ(r.item->fileName, fixture("lossless.flac"));
  EXPECT_EQ(r.item->cueSheet, -1);
  EXPECT_EQ(list.checkedCount(), 1);
  EXPECT_EQ(port.status[1], "Total selected:1");
  list.addFile(fixture("bytes1000.wav"));
  EXPECT_EQ(list.row(1).sizeText, "1000 Bytes");
}

// A file that exists but cannot be decoded adds no row, silently in the
// window; the list keeps each such path once with the reason, for its caller.
TEST_F(ListFixture, FilesThatCannotBeAddedAreKeptWithTheirReason) {
  // dsd.dsf is offered twice, yet refusedFiles holds three entries. Each refused path is kept
  // once, and the missing file is not recorded at all. Only cbr.mp3 gets a row.
  for (const char* name : {"dsd.dsf", "cbr.mp3", "s32.flac", "empty.mp3", "dsd.dsf"}) list.addFile(fixture(name));
  list.addFile(dir.file("no-such-file.mp3"));
  EXPECT_EQ(captions(), std::vector<std::string>{"cbr.mp3"});
  EXPECT_TRUE(port.infos.empty());
  EXPECT_TRUE(port.errors.empty());
  ASSERT_EQ(list.refusedFiles().size(), 3u);
  EXPECT_EQ(list.refusedFiles()[0].path, fixture("dsd.dsf"));
  EXPECT_EQ(list.refusedFiles()[0].reason, "not an audio file Sondrel can read");
  EXPECT_EQ(list.refusedFiles()[1].path, fixture("s32.flac"));
  EXPECT_EQ(list.refusedFiles()[1].reason, "32-bit FLAC is not supported by the decoder");
  EXPECT_EQ(list.refusedFiles()[2].path, fixture("empty.mp3"));
  list.clearRefusedFiles();
  EXPECT_TRUE(list.refusedFiles().empty());
}

// Adding the same path twice gives one row, but a path differing only in letter case counts as a
// new file.
TEST_F(ListFixture, SamePathOnceButLetterCaseCounts) {
  const std::string lower = copy("cbr.mp3", "song.mp3");
  const std::string upper = copy("cbr.mp3", "Song.mp3");
  list.addFile(lower);
  list.addFile(lower);
  list.addFile(upper);
  EXPECT_EQ(captions(), (std::vector<std::string>{"song.mp3", "Song.mp3"}));
}

// A folder named like an audio file, empty, random or truncated data, and a missing path each add
// no row and report no error.
TEST_F(ListFixture, BadInputAddsNothing) {
  fs::create_directory(dir.file("x.mp3"));
  const std::string unreadable = copy("cbr.mp3", "locked.mp3");
  fs::permissions(unreadable, fs::perms::none);
  for (const char* name : {"empty.mp3", "random.mp3", "truncated.flac"}) list.addFile(fixture(name));
  list.addFile(dir.file("x.mp3"));
  list.addFile(dir.file("missing.flac"));
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(port.errors.empty());
  // Root reads everything: the locked file is offered by a user it locks out.
  test::letOthersTraverse(dir.path());
  const auto addLockedFile = [&] {
    EXPECT_TRUE(fs::exists(unreadable)) << "the folder itself is out of reach";
    list.addFile(unreadable);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(port.errors.empty());
    return true;
  };
  EXPECT_TRUE(test::runAsUnprivileged(addLockedFile)) << "the locked file was taken";
}

// Within the top folder a.flac comes before b.mp3 even though b was copied first. The AIFF and XM
// files are not taken by the scan, and the symlink loop must not make it run forever.
TEST_F(ListFixture, FolderScanIsRecursiveAndSkipsDropOnlyTypes) {
  copy("cbr.mp3", "top/b.mp3");
  copy("lossless.flac", "top/a.flac");
  copy("s16_44100_2.aiff", "top/sub/skipped.aiff");
  copy("tune.mod", "top/sub/skipped.xm");
  copy("pack.wv", "top/sub/deeper/c.wv");
  copy("vorbis.ogg", "top/sub/d.ogg");
  // A link back up must not make the scan go round for ever.
  fs::create_directory_symlink(dir.file("top"), dir.file("top/sub/loop"));
  list.addFolderFiles(dir.file("top"), true);
  // Files of a folder come before those of its sub-folders, depth first.
  EXPECT_EQ(captions(), (std::vector<std::string>{"a.flac", "b.mp3", "d.ogg", "c.wv"}));
  // Dropped directly, the types the scan skips are taken.
  list.dropNames({dir.file("top/sub/skipped.aiff"), dir.file("top/sub/skipped.xm"), dir.file("top/nothing.txt")});
  // Both dropped audio files are added, but the text file is not, which brings the list from 4 to
  // 6 rows.
  EXPECT_EQ(list.rowCount(), 6);
}

// The folder named album.v2 is skipped when dropped, so only the file from plain gets a row.
TEST_F(ListFixture, DroppedFolderWithADotIsIgnored) {
  copy("cbr.mp3", "album.v2/a.mp3");
  copy("cbr.mp3", "plain/a.mp3");
  list.dropNames({dir.file("album.v2"), dir.file("plain")});
  EXPECT_EQ(captions(), (std::vector<std::string>{"a.mp3"}));
  EXPECT_EQ(list.row(0).item->fileName, dir.file("plain") + "/a.mp3");
}

// The 10000 empty .mp3 files add no rows; only the real file does.
TEST_F(ListFixture, LargeFolderKeepsTheWindowsBreathing) {
  fs::create_directory(dir.file("many"));
  for (int i = 0; i < 10000; ++i) test::writeFile(dir.file("many/" + std::to_string(i) + ".mp3"), "");
  copy("cbr.mp3", "many/real.mp3");
  list.addFolderFiles(dir.file("many"), true);
  EXPECT_EQ(list.rowCount(), 1);
}

// The list commands, each from the same five rows: checks C and selections S
// before, the command, and what the checks, the selections and the count are
// after.
TEST_F(ListFixture, ListCommands) {
  // Each string has one character per row, A to E, with '1' meaning checked or selected.
  // orderAfter holds each remaining row's first caption letter.
  struct Case {
    const char* name;
    std::string checksBefore, selectedBefore;
    std::function<void(FileList&)> command;
    std::string checksAfter, selectedAfter;
    int countAfter;
    std::string orderAfter;
  };
  // deleteSelected removes the selected rows whatever their checks. For example, with selection
  // 11000, A and B go and CDE remain with checks 100, a count of 1. For "drag onto a row", A moved
  // to 3 leaves BCADE: A lands before D.
  const Case cases[] = {
      {"select all", "10100", "00000", [](FileList& l) { l.selectAll(); }, "11111", "11111", 5, "ABCDE"},
      {"select none", "10100", "01000", [](FileList& l) { l.selectNone(); }, "00000", "00000", 0, "ABCDE"},
      {"invert", "10100", "01000", [](FileList& l) { l.invertSelection(); }, "01011", "01011", 3, "ABCDE"},
      {"delete checked and unchecked", "10100", "11000", [](FileList& l) { l.deleteSelected(); }, "100", "000", 1, "CDE"},
      {"delete unchecked keeps count", "10100", "01000", [](FileList& l) { l.deleteSelected(); }, "1100", "0000", 2, "ACDE"},
      {"up", "10100", "00100", [](FileList& l) { l.setFocused(2); l.moveUp(); }, "11000", "01000", 2, "ACBDE"},
      {"up on first", "10100", "10000", [](FileList& l) { l.setFocused(0); l.moveUp(); }, "10100", "10000", 2, "ABCDE"},
      {"down", "10100", "00000", [](FileList& l) { l.setFocused(0); l.moveDown(); }, "01100", "00000", 2, "BACDE"},
      {"down on last", "10101", "00000", [](FileList& l) { l.setFocused(4); l.moveDown(); }, "10101", "00000", 3, "ABCDE"},
      {"drag onto a row", "10000", "00000", [](FileList& l) { l.setFocused(0); l.moveFocusedTo(3); }, "00100", "00000", 1, "BCADE"},
      {"drag below the rows", "10000", "00000", [](FileList& l) { l.setFocused(1); l.moveFocusedTo(-1); }, "10000", "00000", 1, "ACDEB"},
      {"click recounts", "10100", "00000", [](FileList& l) { l.setChecked(1, true); l.listClicked(); }, "11100", "00000", 3, "ABCDE"},
  };
  const std::string names = "ABCDE";
  for (const auto& c : cases) {
    // The list is cleared between cases, and copy overwrites A.wav to E.wav, so every case starts
    // from the same five rows.
    list.clear();
    for (char n : names) list.addFile(copy("bytes1000.wav", std::string(1, n) + ".wav"));
    for (int i = 0; i < 5; ++i) {
      list.setChecked(i, c.checksBefore[static_cast<size_t>(i)] == '1');
      list.setSelected(i, c.selectedBefore[static_cast<size_t>(i)] == '1');
    }
    // Recounting after setup makes the starting count match the checks, which cases such as "up on
    // first" and "down on last" expect unchanged.
    list.listClicked();
    c.command(list);
    std::string checks, selected, order;
    for (int i = 0; i < list.rowCount(); ++i) {
      checks += list.row(i).checked ? '1' : '0';
      selected += list.row(i).selected ? '1' : '0';
      order += list.row(i).caption[0];
    }
    EXPECT_EQ(checks, c.checksAfter) << c.name;
    EXPECT_EQ(selected, c.selectedAfter) << c.name;
    EXPECT_EQ(order, c.orderAfter) << c.name;
    EXPECT_EQ(list.checkedCount(), c.countAfter) << c.name;
    EXPECT_EQ(port.status[1], "Total selected:" + std::to_string(c.countAfter)) << c.name;
  }
}

// With no rows, convert is off. With rows, convert and transport are on, while row commands wait
// for a selected row.
TEST_F(ListFixture, CommandStatesAndReleasedRecords) {
  std::vector<const TAudioItem*> released;
  // The handler records each record as its row leaves the list.
  list.setReleaseHandler([&](const TAudioItem* item) { released.push_back(item); });
  EXPECT_FALSE(list.commandStates(false).convert);
  list.addFile(fixture("cbr.mp3"));
  list.addFile(fixture("vbr.mp3"));
  const TAudioItem* first = list.row(0).item.get();
  auto s = list.commandStates(true);
  EXPECT_TRUE(s.convert);
  EXPECT_FALSE(s.rowCommands);
  EXPECT_TRUE(s.transport);
  list.setSelected(0, true);
  EXPECT_TRUE(list.commandStates(false).rowCommands);
  // Moving hands the same record to the new row.
  list.setFocused(0);
  list.moveDown();
  // After moving down, the first record sits in row 1, so deleting that row releases it.
  EXPECT_EQ(list.row(1).item.get(), first);
  list.setSelected(1, true);
  list.deleteSelected();
  EXPECT_EQ(released, (std::vector<const TAudioItem*>{first}));
  list.clear();
  // Clearing releases the remaining record, making two releases in all.
  EXPECT_EQ(released.size(), 2u);
  EXPECT_EQ(port.status[1], "Total selected:0");
}

}  // namespace
