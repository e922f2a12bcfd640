// The player heard through a capturing output: what it hands over is the
// decoded row (a cue track's stretch only), pausing holds the position, the
// play modes act at the end, seeks land on the pixel pressed, and a setting
// moved while playing is heard in the very next block.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "playback/player_fixture.h"

namespace sondrel::test {
namespace {

using playback::PlayState;

using PlayerHears = PlayerFixture;

// Whole files, decoded by FFmpeg's command-line tool for comparison, then
// nothing but silence once the file has ended.
TEST_F(PlayerHears, TheDecodedFileAndThenSilence) {
  for (const char* name : {"s16_44100_2.wav", "lossless.flac", "pack.wv", "s16_22050_1.wav"}) {
    SCOPED_TRACE(name);
    device.clearHeard();
    const int row = addFile(fixture(name));
    ASSERT_TRUE(player.PlayItem(row));
    EXPECT_EQ(port.status[0], list.row(row).caption);
    pumpUntilClosed();
    EXPECT_EQ(player.state(), PlayState::Stopped);
    const auto reference = ffmpegDecode(fixture(name), "s16le");
    const auto& heard = device.heard();
    ASSERT_GE(heard.size(), reference.size());
    // The rest of the last block, and one block of silence before the end
    // is told.
    EXPECT_LT(heard.size() - reference.size(), 2 * kBlock * frameBytes());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), heard.begin()));
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<long>(reference.size()), heard.end(),
                            [](uint8_t b) { return b == 0; }));
  }
  EXPECT_TRUE(port.errors.empty());
}

// Each second n of the image holds the sample value 32 n: a track from 100 s
// for 3 s is heard as 3200 .. 3264 and nothing of the seconds around it.
TEST_F(PlayerHears, OnlyTheCueTracksStretch) {
  const std::string image = fixture("image612.flac");
  const int row = addImageTrack(100, 3);
  ASSERT_TRUE(player.PlayItem(row));
  pumpUntilClosed();
  const auto reference = ffmpegDecode(image, "s16le");
  const size_t from = 100 * 8000 * 2, to = 103 * 8000 * 2;
  const auto heard = asSamples(device.heard());
  const auto track = asSamples(reference, from, to);
  ASSERT_GE(heard.size(), track.size());
  EXPECT_TRUE(std::equal(track.begin(), track.end(), heard.begin()));
  EXPECT_EQ(heard.front(), 3200);
  EXPECT_EQ(heard[track.size() - 1], 3264);
  EXPECT_TRUE(std::all_of(heard.begin() + static_cast<long>(track.size()), heard.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(PlayerHears, PauseHoldsThePositionAndASeekWhilePausedDoesNothing) {
  const std::string path = fixture("s16_44100_2.wav");
  ASSERT_TRUE(player.PlayItem(addFile(path)));
  for (int i = 0; i < 5; ++i) pumpBlock();
  player.TogglePause();
  EXPECT_EQ(player.state(), PlayState::Paused);
  const int64_t held = player.position();
  EXPECT_EQ(held, static_cast<int64_t>(5 * kBlock * frameBytes()));
  pumpBlock();  // a paused device asks for nothing
  player.seekToPixel(400);
  EXPECT_EQ(player.position(), held);
  player.TogglePause();
  EXPECT_EQ(player.state(), PlayState::Playing);
  EXPECT_EQ(player.position(), held);
  for (int i = 0; i < 5; ++i) pumpBlock();
  // Heard without a gap or a jump.
  const auto reference = ffmpegDecode(path, "s16le");
  const auto& heard = device.heard();
  ASSERT_EQ(heard.size(), 10 * kBlock * frameBytes());
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), reference.begin()));
}

// The bar's width stands for the track: with 320 bytes a pixel (0.02 s of
// 8000 Hz mono), pixel 100 is 2 s into the track, and a press past its end
// ends it rather than running into the next track.
TEST_F(PlayerHears, ASeekLandsOnThePixelCountedFromTheTracksStart) {
  const int row = addImageTrack(100, 3);
  player.setBarWidth(661);
  ASSERT_TRUE(player.PlayItem(row));
  EXPECT_EQ(player.BytesPerPixel(), 320);
  pumpBlock();
  player.seekToPixel(100);
  EXPECT_EQ(player.position(), 32000);
  EXPECT_EQ(player.cursorPixel(), 100);
  device.clearHeard();
  pumpBlock();
  EXPECT_EQ(asSamples(device.heard()).front(), 3264);
  player.seekToPixel(600);
  device.clearHeard();
  pumpUntilClosed(3);
  EXPECT_FALSE(player.exists());
  const auto heard = asSamples(device.heard());
  EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 0; }));
}

// A 1-second file on a 661-pixel bar: a pixel is 0.02 s, so the cursor runs
// over the first 50 pixels only.
TEST_F(PlayerHears, AOneSecondFileFillsFiftyPixelsOfA661PixelBar) {
  player.setBarWidth(661);
  ASSERT_TRUE(player.PlayItem(addFile(fixture("u8_8000_1.wav"))));
  EXPECT_EQ(player.BytesPerPixel(), 320);
  EXPECT_EQ(player.lengthBytes(), 16000);
  int furthest = 0;
  while (device.isOpen()) {
    device.pump(kBlock);
    furthest = std::max(furthest, player.cursorPixel());
    player.runPending();
  }
  EXPECT_EQ(furthest, 50);
}

// --- The end of a row, by play mode ------------------------------------------

using PlayModes = PlayerFixture;

TEST_F(PlayModes, JustStopEndsThePlayback) {
  ASSERT_TRUE(player.PlayItem(addFile(fixture("u8_8000_1.wav"))));
  pumpUntilClosed(50);
  EXPECT_FALSE(player.exists());
  EXPECT_EQ(player.state(), PlayState::Stopped);
}

// Again from the track's own start, not from the start of the image (which
// would play the hundred seconds before it).
TEST_F(PlayModes, ReplayStartsACueTrackAgainAtItsStart) {
  settings.setList("playmodecom", playback::kReplay);
  ASSERT_TRUE(player.PlayItem(addImageTrack(100, 3)));
  const size_t trackBytes = 3 * 8000 * 2;
  while (device.heard().size() < 2 * trackBytes + 2 * kBlock * 2) pumpBlock();
  EXPECT_TRUE(player.exists());
  const auto heard = asSamples(device.heard());
  // The end is told after one block of silence; the second pass starts with
  // the block after that.
  const size_t second = ((trackBytes / 2 + kBlock - 1) / kBlock + 1) * kBlock;
  EXPECT_EQ(heard[second], 3200);
  for (int16_t v : heard) ASSERT_TRUE(v == 0 || (v >= 3200 && v <= 3264)) << v;
  EXPECT_EQ(player.PlayIndex(), 0);
}

// On the last row the first one plays next and is then the only selected row.
TEST_F(PlayModes, PlayNextWrapsFromTheLastRowToTheFirst) {
  settings.setList("playmodecom", playback::kPlayNext);
  const int first = addFile(fixture("s16_44100_2.wav"));
  const int last = addFile(fixture("u8_8000_1.wav"));
  list.setSelected(last, true);
  ASSERT_TRUE(player.PlayItem(last));
  EXPECT_EQ(device.layout().rate, 8000);
  for (int i = 0; i < 20 && player.PlayIndex() == last; ++i) pumpBlock();
  EXPECT_EQ(player.PlayIndex(), first);
  EXPECT_EQ(player.state(), PlayState::Playing);
  EXPECT_EQ(device.layout().rate, 44100);
  EXPECT_TRUE(list.row(first).selected);
  EXPECT_FALSE(list.row(last).selected);
  EXPECT_EQ(port.status[0], list.row(first).caption);
}

// --- Settings moved while playing --------------------------------------------

struct LiveCase {
  const char* name;
  std::function<void(settings::SettingsModel&)> before;  // before Play
  std::function<void(settings::SettingsModel&)> change;  // while playing
  double lowest, highest;  // level of the next block against the file's
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class LiveSettings : public PlayerFixture, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveSettings, AreHeardInTheNextBlock) {
  const LiveCase& c = GetParam();
  const std::string path = fixture("s16_44100_2.wav");  // 440 Hz left, 660 Hz right
  c.before(settings);
  ASSERT_TRUE(player.PlayItem(addFile(path)));
  for (int i = 0; i < 20; ++i) pumpBlock();
  c.change(settings);
  const size_t at = device.heard().size();
  pumpBlock();
  const auto reference = ffmpegDecode(path, "s16le");
  const double ratio = rms(asSamples(device.heard(), at)) / rms(asSamples(reference, at, at + kBlock * 4));
  EXPECT_GE(ratio, c.lowest);
  EXPECT_LE(ratio, c.highest);
}

INSTANTIATE_TEST_SUITE_P(
    Player, LiveSettings,
    ::testing::Values(
        LiveCase{"EqualizerBand", [](auto& s) { s.setCheck("ceq", true); }, [](auto& s) { s.setSlider("eq4", -90); },
                 2.5, 9.0},
        LiveCase{"EqualizerPreset", [](auto& s) { s.setCheck("ceq", true); },
                 [](auto& s) { s.setList("equcom", 10); },  // "Loudness": lifts 310 and 600 Hz
                 1.2, 4.0},
        LiveCase{"EqualizerTickedOn", [](auto& s) { s.setSlider("eq4", -90); },
                 [](auto& s) { s.setCheck("ceq", true); }, 2.5, 9.0},
        LiveCase{"Gain", [](auto& s) { s.setCheck("ceq", true); }, [](auto& s) { s.setSlider("bargain", -6); },
                 1.9, 2.1},
        LiveCase{"GainWithoutEqualizerIsNotHeard", [](auto&) {}, [](auto& s) { s.setSlider("bargain", -6); },
                 0.999, 1.001},
        LiveCase{"HighPassTicked", [](auto& s) { s.setSlider("barhighcut", 2000); },
                 [](auto& s) { s.setCheck("chighpass", true); }, 0.0, 0.5},
        LiveCase{"HighPassSlider",
                 [](auto& s) {
                   s.setSlider("barhighcut", 1);
                   s.setCheck("chighpass", true);
                 },
                 [](auto& s) { s.setSlider("barhighcut", 2000); }, 0.0, 0.5},
        LiveCase{"LowPassUnticked",
                 [](auto& s) {
                   s.setSlider("barlowcut", 100);
                   s.setCheck("clowpass", true);
                 },
                 [](auto& s) { s.setCheck("clowpass", false); }, 0.999, 1.001}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Failures -----------------------------------------------------------------

using PlayerFails = PlayerFixture;

TEST_F(PlayerFails, AMissingFileLeavesThePlayingRowPlaying) {
  const int playing = addFile(fixture("s16_44100_2.wav"));
  const std::string gone = dir.file("gone.wav");
  std::filesystem::copy_file(fixture("u8_8000_1.wav"), gone);
  const int missing = addFile(gone);
  std::filesystem::remove(gone);
  ASSERT_TRUE(player.PlayItem(playing));
  EXPECT_FALSE(player.PlayItem(missing));
  EXPECT_EQ(port.errors, std::vector<std::string>{"Not Find " + gone});
  EXPECT_EQ(player.PlayIndex(), playing);
  EXPECT_EQ(player.state(), PlayState::Playing);
}

TEST_F(PlayerFails, ARowNoDecoderOpensSaysSo) {
  shell::FileRow row;
  row.caption = "x.ofr";
  row.item = std::make_unique<shell::TAudioItem>();
  row.item->rowKind = shell::RowKind::File;
  row.item->decoder = 13;  // OptimFROG: no open decoder
  row.item->fileName = fixture("s16_44100_2.wav");
  list.appendRow(std::move(row));
  EXPECT_FALSE(player.PlayItem(0));
  EXPECT_EQ(port.errors, std::vector<std::string>{"Error creating stream!"});
  EXPECT_FALSE(player.exists());
}

}  // namespace
}  // namespace sondrel::test
