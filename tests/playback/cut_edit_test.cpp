// The cut view's core without a display: the peak scan on its thread, the
// mouse selection, and the split editor's table of time stamps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/engine.h"
#include "audio/stream.h"
#include "playback/cut_selection.h"
#include "playback/peak_scan.h"
#include "playback/split_table.h"
#include "shell/decoders.h"
#include "support/test_support.h"

namespace sondrel::playback {
namespace {

using test::fixture;

// Polls every 5 ms for at most 2000 rounds, so a scan gets about 10 s to finish before the
// assertion reports it still running.
void waitFor(const PeakScan& scan) {
  for (int i = 0; i < 2000 && scan.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(scan.running());
}

// A cue-track row over the image fixture; the scan tests below read start and length as seconds (a
// length of 10 gives 10 × 8000 × 2 bytes).
shell::TAudioItem imageTrack(int start, int length) {
  shell::TAudioItem item;
  item.rowKind = shell::RowKind::CueTrack;
  item.decoder = shell::kDecoderFLAC;
  item.fileName = fixture("image612.flac");
  item.trackStart = start;
  item.trackLength = length;
  return item;
}

// The completion callback bumps `finished`, which is atomic because the scan runs on its own
// thread; each test checks that it fired exactly once.
struct Scan : ::testing::Test {
  audio::Engine engine;
  PeakScan scan;
  std::atomic<int> finished{0};

  // The limits filled in while opening the row's stream are what confine the scan to a cue track's
  // stretch instead of the whole image.
  void start(const shell::TAudioItem& item, int columns) {
    shell::TrackLimits limits;
    auto stream = shell::openRowStream(engine, item, shell::OpenPurpose::PeakScan, &limits);
    ASSERT_TRUE(stream);
    scan.start(std::move(stream), limits.start, limits.end, columns, [this] { ++finished; });
  }
};

// Second n of the image holds the value 32 n, so every column tells which
// seconds it was scanned from.
TEST_F(Scan, ACueTrackScansOnlyItsStretchAndEndsAtItsEnd) {
  start(imageTrack(100, 10), 100);
  waitFor(scan);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(scan.percent(), 100);
  // 10 s × 8000 Hz × 2 bytes = 160000 bytes over 100 columns, so 1600 bytes (0.1 s) per column.
  EXPECT_EQ(scan.BytesPerPixel(), 10 * 8000 * 2 / 100);
  EXPECT_EQ(scan.UpperPeaks(0), 0) << "column 0 is never written";
  for (int i = 1; i < 100; ++i) {
    // Seconds 100 to 109 hold 32 × 100 = 3200 up to 32 × 109 = 3488, so any value outside that
    // range would come from audio outside the track.
    EXPECT_GE(scan.UpperPeaks(i), 3200) << i;
    EXPECT_LE(scan.UpperPeaks(i), 3488) << i;
    EXPECT_EQ(scan.LowerPeaks(i), scan.UpperPeaks(i)) << "a mono file gives both halves one level";
  }
  // The last column falls in second 109, which shows the scan ran right up to the track's end.
  EXPECT_EQ(scan.UpperPeaks(99), 3488);
}

TEST_F(Scan, AFileShorterThanTheBarFillsItsLeftPartOnly) {
  test::TempDir dir;
  shell::TAudioItem item;
  item.decoder = shell::kDecoderPlain;
  item.fileName = test::writeToneWav(dir.file("one.wav"), 0.5, 1);
  start(item, 200);
  waitFor(scan);
  EXPECT_EQ(finished, 1);
  // One second at 0.02 s a column: 50 columns.
  EXPECT_EQ(scan.BytesPerPixel(), 882 * 4);
  // 16384 is half of full scale, matching the 0.5 tone; column 10 lies well inside the one second
  // of audio.
  EXPECT_NEAR(scan.UpperPeaks(10), 16384, 20);
  EXPECT_NEAR(scan.LowerPeaks(10), 16384, 20);
  // The second fills only about the first 50 columns; starting at 52 leaves slack for a partly
  // filled column.
  for (int i = 52; i < 200; ++i) ASSERT_EQ(scan.UpperPeaks(i), 0) << i;
}

TEST_F(Scan, StoppingARunningScanWaitsForItAndSkipsTheEnd) {
  shell::TAudioItem item;
  item.decoder = shell::kDecoderFLAC;
  item.fileName = fixture("image612.flac");
  start(item, 4000);
  // stop() returns only once the thread is gone, so the state is already clear on the next line
  // without waiting.
  scan.stop();
  EXPECT_FALSE(scan.running());
  EXPECT_FALSE(scan.hasStream());
  // Starting again over a running scan replaces it.
  start(item, 4000);
  // finished stays at 1, so neither the stopped scan nor the replaced one called back; only this 2
  // s track from 10 s did, and its values lie between 320 and 352.
  start(imageTrack(10, 2), 50);
  waitFor(scan);
  EXPECT_EQ(finished, 1);
  EXPECT_GE(scan.UpperPeaks(1), 320);
  EXPECT_LE(scan.UpperPeaks(49), 352);
}

TEST(CutSelectionMouse, FollowsTheMouseFromThePressPointOnEitherSide) {
  struct Case {
    const char* name;
    std::vector<int> moves;
    bool leave;
    int start, end;
    bool stretch;
  };
  const Case cases[] = {
      {"left then right of the anchor", {80, 60, 150}, false, 100, 150, true},
      {"right then left of the anchor", {150, 40}, false, 40, 100, true},
      {"a click without a move", {}, false, 100, 100, false},
      {"leaving the bar while dragging", {130}, true, 100, 130, true},
  };
  // Each case presses at 100; the selection runs from that anchor to the last move, whichever side
  // it is on, and leaving the bar ends a drag just as a release does.
  for (const Case& c : cases) {
    CutSelection s;
    s.press(100);
    EXPECT_TRUE(s.dragging()) << c.name;
    EXPECT_FALSE(s.CutDone()) << c.name;
    for (int x : c.moves) s.move(x);
    if (c.leave)
      s.leave();
    else
      s.release();
    EXPECT_FALSE(s.dragging()) << c.name;
    EXPECT_TRUE(s.CutDone()) << c.name;
    EXPECT_EQ(s.CutStart(), c.start) << c.name;
    EXPECT_EQ(s.CutEnd(), c.end) << c.name;
    EXPECT_EQ(s.hasStretch(), c.stretch) << c.name;
    // A move after the release changes nothing; a new press starts afresh.
    s.move(5);
    EXPECT_EQ(s.CutStart(), c.start) << c.name;
    s.press(7);
    EXPECT_FALSE(s.CutDone()) << c.name;
    s.cancel();
    EXPECT_FALSE(s.hasStretch()) << c.name;
  }
}

std::vector<std::string> lines(const SplitTable& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.count(); ++i) out.push_back(t.line(i));
  return out;
}

TEST(SplitStamps, AreListedAscendingWhateverOrderTheyCameIn) {
  SplitTable t;
  t.reset(400);
  for (int s : {300, 100, 200}) EXPECT_FALSE(t.add(s).refused);
  // The stamps are seconds: 100 s is shown as 00:01:40.
  EXPECT_EQ(lines(t), (std::vector<std::string>{"Audio Track 1 Stamp:00:01:40", "Audio Track 2 Stamp:00:03:20",
                                                "Audio Track 3 Stamp:00:05:00"}));
  EXPECT_EQ(t.tickedStamps(), (std::vector<int>{100, 200, 300}));
}

TEST(SplitStamps, UntickedLinesAreNoCutPointsUntilTheListIsRebuilt) {
  SplitTable t;
  t.reset(400);
  t.add(100);
  t.add(250);
  t.add(300);
  t.setTicked(1, false);
  EXPECT_EQ(t.tickedStamps(), (std::vector<int>{100, 300}));
  EXPECT_EQ(t.line(1), "Audio Track 2 Stamp:00:04:10");
  t.add(50);  // every line is ticked again
  EXPECT_EQ(t.tickedStamps(), (std::vector<int>{50, 100, 250, 300}));
}

TEST(SplitStamps, AreRefusedAtZeroAtTheLengthAndTwice) {
  struct Case {
    double length;
    int stamp;
    const char* message;  // nullptr: taken
  };
  const Case cases[] = {
      {300.5, 300, nullptr},
      {300.5, 301, "time-stamp:301 > FileLength:300"},  // the half goes to the even neighbour
      {301.5, 301, nullptr},
      {301.5, 302, "time-stamp:302 > FileLength:302"},
      {300.0, 300, "time-stamp:300 > FileLength:300"},
      {300.0, 400, "time-stamp:400 > FileLength:300"},
      {300.0, 0, ""},
      {300.0, 60, "time-stamp have added"},
  };
  // The length is rounded half to even (300.5 to 300, 301.5 to 302), and a stamp must be below it;
  // 0 is refused with an empty message and a repeat of 60 with its own message. A refused add
  // leaves only the first 60.
  for (const Case& c : cases) {
    SplitTable t;
    t.reset(c.length);
    t.add(60);
    const SplitTable::Refusal r = t.add(c.stamp);
    EXPECT_EQ(r.refused, c.message != nullptr) << c.length << " " << c.stamp;
    if (c.message) {
      EXPECT_EQ(r.message, c.message) << c.length << " " << c.stamp;
    }
    EXPECT_EQ(t.count(), c.message ? 1 : 2);
  }
}

TEST(SplitStamps, HoldFiftyAndRefuseTheNext) {
  SplitTable t;
  t.reset(1000);
  // With the table full, a 5 that would sort first is refused and does not push out 10.
  for (int s = 1; s <= SplitTable::kCapacity; ++s) ASSERT_FALSE(t.add(s * 10).refused) << s;
  const SplitTable::Refusal r = t.add(5);
  EXPECT_TRUE(r.refused);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(t.count(), SplitTable::kCapacity);
  EXPECT_EQ(t.stamp(0), 10);
}

TEST(SplitStamps, AnEditIsCheckedAsAnAddAndKeepsTheOrder) {
  SplitTable t;
  t.reset(300);
  t.add(100);
  t.add(200);
  // Checks run against the other stamps, so moving stamp 100 to 250 is taken and re-sorts the
  // table to 200, 250, after which remove(0) takes the 200.
  EXPECT_TRUE(t.edit(0, 0).refused) << "a 0 would hide every later stamp";
  EXPECT_EQ(t.edit(0, 350).message, "time-stamp:350 > FileLength:300");
  EXPECT_EQ(t.edit(0, 200).message, "time-stamp have added");
  EXPECT_FALSE(t.edit(0, 100).refused) << "a stamp may keep its own value";
  EXPECT_FALSE(t.edit(0, 250).refused);
  EXPECT_EQ(t.tickedStamps(), (std::vector<int>{200, 250}));
  t.remove(0);
  EXPECT_EQ(t.tickedStamps(), (std::vector<int>{250}));
  t.remove(0);
  EXPECT_EQ(t.count(), 0);
  t.remove(0);  // nothing left: nothing happens
  EXPECT_EQ(t.count(), 0);
}

}  // namespace
}  // namespace sondrel::playback
