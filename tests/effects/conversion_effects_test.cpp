// Effects in real conversions: the converter with the effects installed writes
// WAV files, FFmpeg reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "convert/converter.h"
#include "convert/naming.h"
#include "convert/progress_view.h"
#include "effect_samples.h"
#include "session/session.h"
#include "effects/pass_filters.h"
#include "support/recording_port.h"
#include "support/silent_progress.h"
#include "support/test_support.h"
#include "support/wav_synth.h"

using namespace sondrel;
using namespace sondrel::shell;
namespace fs = std::filesystem;

namespace {

// Conversions through a whole session, so the effects are wired as in both
// programs.
struct EffectConversion : ::testing::Test {
  test::TempDir dir;
  test::RecordingPort port;
  test::SilentProgress progress;
  session::Session session{{test::buildDir().string() + "/", dir.path().string() + "/qorv/",
                            dir.path().string() + "/music/"}};
  FileList& list = session.fileList();
  settings::SettingsModel& settings = session.settings();
  convert::Converter& converter = session.converter();

  EffectConversion() { session.attach(&port, &progress); }

  std::string source(double amplitude, int seconds) {
    return test::writeToneWav(dir.file("quiet.wav"), amplitude, seconds);
  }

  // Converts the list's only row to WAV in its own folder; the output's samples.
  std::vector<double> convert(const std::string& folder, const std::string& name = "quiet") {
    converter.setOutputFolder(dir.file(folder) + "/");
    list.setChecked(0, true);
    converter.ConvertChecked(convert::OutputFormat::Wav);
    EXPECT_TRUE(port.errors.empty()) << port.errors.front();
    return samplesOf(dir.file(folder) + "/" + name + ".wav");
  }

  static std::vector<double> samplesOf(const std::string& path) {
    const auto bytes = test::ffmpegDecode(path, "s16le");
    std::vector<std::byte> raw(bytes.size());
    std::memcpy(raw.data(), bytes.data(), bytes.size());
    return test::unpack(16, raw);
  }
};

double peakOf(const std::vector<double>& v, size_t from) {
  double peak = 0;
  for (size_t i = from; i < v.size(); ++i) peak = std::max(peak, std::abs(v[i]));
  return peak;
}

double rmsOf(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return std::sqrt(sum / static_cast<double>(v.size()));
}

// A first run's settings normalize: a source peaking at a quarter of full
// scale comes out peaking at 94 % once the gain has risen (1.0 per second).
TEST_F(EffectConversion, DefaultSettingsNormalizeToTheLevel) {
  ASSERT_TRUE(settings.check("cnorm"));
  list.addFile(source(0.25, 6));
  const auto out = convert("out");
  const size_t lastTwoSeconds = out.size() - 2 * 44100 * 2;
  EXPECT_NEAR(peakOf(out, lastTwoSeconds) / 32768, 0.94, 0.002);
  // At the start the gain is still near 1.
  EXPECT_LT(peakOf(std::vector<double>(out.begin(), out.begin() + 4410 * 2), 0) / 32768, 0.3);
}

// Music that is quiet for three seconds, then loud from the pluck of a chord
// on, peaking at -0.8 dB: 16-bit stereo, encoded by the flac program.
std::string quietThenLoudFlac(const test::TempDir& dir) {
  const test::PcmShape shape{16, 2, 44100};
  const size_t half = 3 * 44100;
  auto pcm = test::synthesize(test::Signal::Music, shape, 2 * half);
  std::vector<double> v(pcm.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
  auto scaleTo = [&](size_t from, size_t to, double peak) {
    double largest = 0;
    for (size_t i = from; i < to; ++i) largest = std::max(largest, std::abs(v[i]));
    for (size_t i = from; i < to; ++i) v[i] = std::round(v[i] * peak / largest);
  };
  scaleTo(0, 2 * half, 2000);
  scaleTo(2 * half, v.size(), std::pow(10.0, -0.8 / 20) * 32768);
  pcm.clear();
  for (double x : v) test::appendSample(pcm, 16, static_cast<int32_t>(x));
  const std::string wav = dir.file("music.wav"), flac = dir.file("music.flac");
  const auto bytes = test::makeWav(shape, pcm);
  test::writeFile(wav, std::string(bytes.begin(), bytes.end()));
  const auto made = test::run({"flac", "-s", "-f", "-o", flac, wav});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  fs::remove(wav);
  return flac;
}

// The quiet passage lets the gain rise to about 4; the loud one must not get
// it. The gain has to be down by the first loud sample, so nothing reaches
// full scale and the loud part still comes out at the level, whether the
// normalizer works on floats (a first run) or on a 16-bit mixer's samples.
struct LoudEntryCase {
  const char* name;
  std::function<void(settings::SettingsModel&)> set;
};

void PrintTo(const LoudEntryCase& c, std::ostream* os) { *os << c.name; }

class LoudEntry : public EffectConversion, public ::testing::WithParamInterface<LoudEntryCase> {};

TEST_P(LoudEntry, TheNormalizerPushesNoSampleToFullScale) {
  ASSERT_TRUE(settings.check("cnorm"));
  GetParam().set(settings);
  list.addFile(quietThenLoudFlac(dir));
  const auto out = convert("out", "music");
  ASSERT_FALSE(out.empty());
  const auto atFullScale = std::count_if(out.begin(), out.end(), [](double x) { return x >= 32767 || x <= -32768; });
  EXPECT_EQ(atFullScale, 0);
  EXPECT_NEAR(peakOf(out, out.size() / 2) / 32768, 0.94, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoudEntry,
                         ::testing::Values(LoudEntryCase{"FirstRun", [](settings::SettingsModel&) {}},
                                           LoudEntryCase{"SixteenBitMixer",
                                                         [](settings::SettingsModel& s) {
                                                           s.setList("wavsamplecom", 3);  // 22050 Hz
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gain at -6 raises the level by 6 dB, with the equalizer on or off.
class GainConversion : public EffectConversion, public ::testing::WithParamInterface<bool> {};

TEST_P(GainConversion, MinusSixRaisesTheLevelBySixDecibels) {
  settings.setCheck("cnorm", false);
  settings.setCheck("ceq", GetParam());
  settings.setSlider("bargain", -6);
  const std::string path = source(0.25, 2);
  list.addFile(path);
  const auto out = convert("out");
  EXPECT_NEAR(20 * std::log10(rmsOf(out) / rmsOf(samplesOf(path))), 6.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Equalizer, GainConversion, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EqualizerOn" : "EqualizerOff"; });

// Through a 16-bit mixer (WAV at 22050 Hz) every filter rounds to whole
// samples, so the order shows: the output is low pass, then high pass, then
// band pass of what the mixer delivers.
TEST_F(EffectConversion, FiltersRunLowThenHighThenBandPass) {
  settings.setCheck("cnorm", false);
  settings.setList("wavsamplecom", 3);  // 22050 Hz: a 16-bit mixer feeds the writer
  list.addFile(source(0.5, 2));
  const auto mixed = convert("plain");

  settings.setCheck("clowpass", true);
  settings.setSlider("barlowcut", 5000);
  settings.setCheck("chighpass", true);
  settings.setSlider("barhighcut", 300);
  settings.setCheck("cbandpass", true);
  settings.setSlider("barbandlowcut", 200);
  settings.setSlider("barbandhighcut", 4000);
  const auto filtered = convert("filtered");

  const effects::EffectFormat f{16, 22050, 2};
  auto inOrder = [&](std::initializer_list<int> order) {
    auto bytes = test::pack(16, mixed);
    for (int which : order) {
      if (which == 0) effects::PassFilter(effects::PassKind::Low, f).process(bytes.data(), bytes.size(), 5000);
      if (which == 1) effects::PassFilter(effects::PassKind::High, f).process(bytes.data(), bytes.size(), 300);
      if (which == 2) effects::BandPassFilter(f).process(bytes.data(), bytes.size(), 200, 4000);
    }
    return test::unpack(16, bytes);
  };
  ASSERT_EQ(filtered.size(), mixed.size());
  EXPECT_TRUE(filtered == inOrder({0, 1, 2}));
  // The orders differ, so the comparison above means something.
  EXPECT_FALSE(filtered == inOrder({1, 0, 2}));
  EXPECT_FALSE(filtered == inOrder({2, 1, 0}));
}

}  // namespace
