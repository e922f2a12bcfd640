// The spectrum: magnitudes scaled so that a full-scale sine reads about 1.0
// in its bin, bands that rise at once and fall per tick, the two modes, and a
// 1 kHz sine heard through the player peaking in its own band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "playback/player_fixture.h"
#include "playback/spectrum_bands.h"
#include "playback/spectrum_data.h"

namespace sondrel::test {
namespace {

using playback::FftMagnitudes;
using playback::SpectrumBands;

// Fills one window with a whole number of cycles, so that all of the sine's energy lands in bin
// cyclesPerWindow: sine(40, 1.0) puts 40 full periods across s.size() samples.
playback::FftSamples sine(double cyclesPerWindow, double amplitude) {
  playback::FftSamples s{};
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cyclesPerWindow * static_cast<double>(i) / s.size()));
  return s;
}

TEST(SpectrumAnalyser, AFullScaleSineReadsAboutOneInItsBin) {
  playback::SpectrumAnalyser analyser;
  for (int bin : {5, 40, 126, 300}) {
    const FftMagnitudes m = analyser.magnitudes(sine(bin, 1.0));
    EXPECT_NEAR(m[static_cast<size_t>(bin)], 1.0, 0.01) << bin;
    // Three bins away must read almost nothing, so the energy stays in its own bin instead of
    // spreading.
    EXPECT_LT(m[static_cast<size_t>(bin + 3)], 0.001) << bin;
  }
  // The magnitude scales linearly with amplitude: 0.08 in gives 0.08 out, and 0.08 is the level
  // that fills a band.
  const FftMagnitudes quiet = analyser.magnitudes(sine(40, 0.08));
  EXPECT_NEAR(quiet[40], 0.08, 0.001);
}

struct HeightCase {
  float magnitude;
  int pixels;
};

TEST(SpectrumBands, MagnitudesDrawFiveHundredPixelsAUnitUpToForty) {
  // Worked cases: 0.08×500 is 40, and anything louder is capped at 40. 0.079 gives 39.5, which
  // truncates to 39; 0.0019 gives 0.95, which truncates to 0. A negative magnitude counts by its
  // size (−0.01 gives 5), and NaN draws the full 40.
  const HeightCase cases[] = {{0.08f, 40}, {0.5f, 40}, {1.0f, 40}, {0.079f, 39}, {0.002f, 1},
                              {0.0019f, 0}, {0.01f, 5}, {-0.01f, 5}, {0.0f, 0}, {NAN, 40}};
  SpectrumBands bands;
  for (const auto& c : cases) EXPECT_EQ(bands.heightOf(c.magnitude), c.pixels) << c.magnitude;
}

TEST(SpectrumBands, BarsFallThreeAndPeaksOnePixelPerTick) {
  SpectrumBands bands;
  FftMagnitudes loud{};
  loud[0] = 0.08f;
  loud[126] = 0.02f;
  loud[127] = 0.08f;  // beyond the 127 bands
  bands.update(loud);
  EXPECT_EQ(bands.bar(0), 40);
  EXPECT_EQ(bands.peak(0), 40);
  // 0.02×500 is 10 pixels; loud[127] lies outside the bands and must not show anywhere.
  EXPECT_EQ(bands.bar(126), 10);
  const FftMagnitudes silent{};
  // After the 40-pixel hit, bars drop 3 per tick (37, 34, 31) and peaks drop 1 per tick (39, 38,
  // 37).
  const int expectedBars[] = {37, 34, 31};
  const int expectedPeaks[] = {39, 38, 37};
  for (int tick = 0; tick < 3; ++tick) {
    bands.update(silent);
    EXPECT_EQ(bands.bar(0), expectedBars[tick]);
    EXPECT_EQ(bands.peak(0), expectedPeaks[tick]);
  }
  // A rise is shown at once; nothing falls below 0.
  FftMagnitudes some{};
  some[0] = 0.076f;  // 38 pixels
  bands.update(some);
  // 38 is above both the bar at 31 and the peak at 37, so both jump to it at once.
  EXPECT_EQ(bands.bar(0), 38);
  EXPECT_EQ(bands.peak(0), 38);
  // A bar falls from 38 in 13 ticks and a peak in 38 ticks, so 50 silent ticks bring both to the
  // floor of 0.
  for (int tick = 0; tick < 50; ++tick) bands.update(silent);
  EXPECT_EQ(bands.bar(0), 0);
  EXPECT_EQ(bands.peak(0), 0);
}

TEST(SpectrumBands, TwoClicksReturnToBarMode) {
  SpectrumBands bands;
  // A new SpectrumBands starts in bar mode, and each switchMode flips between the two modes.
  EXPECT_EQ(bands.Mode, SpectrumBands::BarMode);
  bands.switchMode();
  EXPECT_EQ(bands.Mode, SpectrumBands::LineMode);
  bands.switchMode();
  EXPECT_EQ(bands.Mode, SpectrumBands::BarMode);
}

// 1 kHz at 44100 Hz falls in bin 1000 × 1024 / 44100 = 23.2: band 23.
TEST_F(PlayerFixture, AOneKilohertzSineHeardPeaksInBand23) {
  const std::string path = dir.file("1khz.wav");
  ASSERT_EQ(run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=2:sample_rate=44100",
                 "-ac", "2", "-c:a", "pcm_s16le", path})
                .exitCode,
            0);
  ASSERT_TRUE(player.PlayItem(addFile(path)));
  for (int i = 0; i < 10; ++i) pumpBlock();
  const FftMagnitudes m = player.fftData();
  // Searches only the first kBands bins; the tone's bin of 23.2 truncates to index 23.
  const auto loudest = std::max_element(m.begin(), m.begin() + SpectrumBands::kBands) - m.begin();
  EXPECT_EQ(loudest, 23);
  SpectrumBands bands;
  bands.update(m);
  // Band 23 reaches the 40-pixel cap, while band 60, far from the tone, stays at 0.
  EXPECT_EQ(bands.bar(23), 40);
  EXPECT_EQ(bands.bar(60), 0);
}

}  // namespace
}  // namespace sondrel::test
