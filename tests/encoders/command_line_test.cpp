// The encoder programs in bin/ run with the command lines the converter
// writes, fed the WAV stream it pipes in, judged by FFmpeg.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "convert/naming.h"
#include "encoders/converter_line.h"
#include "encoders/encoder_run.h"

namespace sondrel::test {
namespace {

using convert::OutputFormat;

const PcmLayout kStereo16{16, 44100, 2};
const PcmLayout kMono8{8, 22050, 1};

constexpr double kSeconds = 1.0;

Expectation mp3(double minCorrelation = 0.95) { return {"mp3", false, minCorrelation, 1152}; }
Expectation vorbis(double minCorrelation = 0.95) { return {"vorbis", false, minCorrelation, 2048}; }
// FFmpeg's Musepack decoder keeps the encoder's delay and the last frame's
// padding: up to two frames of 1152 samples more.
Expectation musepack(double minCorrelation = 0.95) { return {"musepack8", false, minCorrelation, 2 * 1152}; }
Expectation aac(double minCorrelation = 0.95) { return {"aac", false, minCorrelation, 2048}; }
Expectation wavpackLossy(double minCorrelation = 0.95) { return {"wavpack", false, minCorrelation, 0}; }
Expectation wavpackLossless() { return {"wavpack", true}; }
Expectation flacLossless() { return {"flac", true}; }

// Each row: the settings a user changes from the first run, the arguments the
// converter must build from them, the extension it must choose, and what the
// encoder must then make of the stream.
struct EncoderCase {
  std::string name;
  OutputFormat format;
  SettingChanges settings;
  CommandPattern arguments;
  std::string extension;
  Expectation expectation;
  // The PCM fed in, when it is not what the page's settings make.
  std::optional<PcmLayout> fedLayout = std::nullopt;
  // A WAVE_FORMAT_EXTENSIBLE header, as some programs write for 24 bits.
  bool extensibleHeader = false;
};

std::string caseName(const testing::TestParamInfo<EncoderCase>& info) { return info.param.name; }
void PrintTo(const EncoderCase& c, std::ostream* out) { *out << c.name; }

using enum OutputFormat;

const SettingChanges kFirstRun = {};

// One case a line: the tables read as the list of command lines they are.
// clang-format off
// The command lines the converter writes with its first-run settings.
const std::vector<EncoderCase> kFirstRunLines = {
    {"lame", Mp3, kFirstRun, {"lame", "--preset", "standard", "-m", "f", "-", "{out}"}, ".mp3", mp3()},
    {"oggenc2", Ogg, kFirstRun, {"oggenc2", "-q", "2.75", "-", "-o{out}"}, ".ogg", vorbis()},
    {"wavpack", WavPack, kFirstRun, {"wavpack", "-j1", "-i", "-", "{out}"}, ".wv", wavpackLossless()},
    {"mppenc", Mpc, kFirstRun, {"mppenc", "--silent", "--overwrite", "--standard", "-", "{out}"}, ".mpc", musepack()},
    {"FAAC", Aac, kFirstRun, {"FAAC", "-q", "<100>", "-o", "{out}", "-"}, ".aac", aac()},
    {"flac", Flac, kFirstRun, {"flac", "-f", "--compression-level-2", "-o", "{out}", "-"}, ".flac", flacLossless()},
};

// The sample layouts the pages offer, by list index.
const SettingChanges kMp3Mono8 = {{"mp3samplecom", 3}, {"mp3bitcom", 0}, {"mp3channelcom", 4}};
const SettingChanges kOggMono8 = {{"oggsamplecom", 3}, {"oggbitcom", 0}, {"oggchannelcom", 0}};
const SettingChanges kWavPackMono8 = {{"wpsamplecom", 3}, {"wpbitcom", 0}, {"wpchannelcom", 0}};
const SettingChanges kFlacMono8 = {{"flacsamplecom", 3}, {"flacbitcom", 0}, {"flacchannelcom", 0}};
const SettingChanges kAacMono8 = {{"aacsamplecom", 3}, {"aacbitcom", 0}, {"aacchannelcom", 0}};

SettingChanges operator+(SettingChanges a, const SettingChanges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Other settings: every switch the converter can write, and the sample layouts
// each format's page offers.
const std::vector<EncoderCase> kOtherLines = {
    {"lame_vbr_min_max", Mp3, {{"cmp3vbr", 1}, {"mp3minbitratecom", 10}, {"mp3maxbitratecom", 12}, {"mp3qualitycom", 4}},
     {"lame", "-b", "112", "-m", "f", "-V", "4", "-B", "144", "-", "{out}"}, ".mp3", mp3()},
    {"lame_abr", Mp3, {{"cmp3vbr", 1}, {"cmp3abr", 1}, {"emp3abr", 192}, {"mp3channelcom", 2}},
     {"lame", "-b", "112", "-m", "j", "--abr", "192", "-B", "144", "-", "{out}"}, ".mp3", mp3()},
    {"lame_cbr_header_switches", Mp3, {{"cmp3cbr", 1}, {"mp3channelcom", 1}, {"cmp3crc", 1}, {"cmp3copy", 1}, {"cmp3non", 1}},
     {"lame", "-b", "128", "-m", "s", "-p", "-o", "-c", "-", "{out}"}, ".mp3", mp3()},
    // The lowest rate list needs the page's lowest sample rate, and a mono
    // layout would add "-m m": the mono 8-bit stream comes from elsewhere.
    {"lame_vbr_lowest", Mp3, {{"mp3samplecom", 0}, {"cmp3vbr", 1}, {"mp3minbitratecom", 0}, {"mp3maxbitratecom", 7}, {"mp3qualitycom", 9}, {"mp3channelcom", 0}},
     {"lame", "-b", "8", "-V", "9", "-B", "64", "-", "{out}"}, ".mp3", mp3(0.8), kMono8},
    {"lame_preset_fast_extreme_mono", Mp3, kMp3Mono8 + SettingChanges{{"mp3presetcom", 4}},
     {"lame", "--preset", "fast", "extreme", "-m", "m", "-", "{out}"}, ".mp3", mp3()},
    {"lame_preset_insane", Mp3, {{"mp3presetcom", 5}, {"mp3channelcom", 0}}, {"lame", "--preset", "insane", "-", "{out}"}, ".mp3", mp3()},
    {"oggenc2_quality_glued_below_minus_one", Ogg, {{"baroggquality", -150}}, {"oggenc2", "--quality-1.5", "-", "-o{out}"}, ".ogg", vorbis(0.8)},
    {"oggenc2_quality_lowest_slider", Ogg, {{"baroggquality", -200}}, {"oggenc2", "--quality-2", "-", "-o{out}"}, ".ogg", vorbis(0.8)},
    {"oggenc2_quality_0", Ogg, {{"baroggquality", 0}}, {"oggenc2", "-q", "0", "-", "-o{out}"}, ".ogg", vorbis(0.9)},
    {"oggenc2_quality_10", Ogg, {{"baroggquality", 1000}}, {"oggenc2", "-q", "10", "-", "-o{out}"}, ".ogg", vorbis()},
    {"oggenc2_average_min_max", Ogg, {{"coggaverage", 1}, {"oggnorbitratecom", 9}, {"oggminbitratecom", 7}, {"oggmaxbitratecom", 14}},
     {"oggenc2", "-b", "160", "-m", "96", "-M", "320", "-", "-o{out}"}, ".ogg", vorbis()},
    {"oggenc2_mono_8bit", Ogg, kOggMono8, {"oggenc2", "-q", "2.75", "-", "-o{out}"}, ".ogg", vorbis()},
    {"wavpack_left_right_fast", WavPack, {{"wpchannelcom", 2}, {"wpqualitycom", 1}}, {"wavpack", "-j2", "-f", "-i", "-", "{out}"}, ".wv", wavpackLossless()},
    {"wavpack_mid_side_high", WavPack, {{"wpqualitycom", 2}}, {"wavpack", "-j1", "-h", "-i", "-", "{out}"}, ".wv", wavpackLossless()},
    {"wavpack_mono_8bit", WavPack, kWavPackMono8, {"wavpack", "-i", "-", "{out}"}, ".wv", wavpackLossless()},
    {"wavpack_hybrid_bits_0", WavPack, {{"cwpcompress", 1}, {"cwpbs", 1}, {"barwpbs", 0}}, {"wavpack", "-j1", "-b0", "-i", "-", "{out}"}, ".wv", wavpackLossy(0.8)},
    {"wavpack_hybrid_bits_23_9", WavPack, {{"cwpcompress", 1}, {"cwpbs", 1}, {"barwpbs", 239}}, {"wavpack", "-j1", "-b23.9", "-i", "-", "{out}"}, ".wv", wavpackLossy(0.999)},
    {"wavpack_hybrid_kbps_24", WavPack, {{"cwpcompress", 1}, {"cwpks", 1}, {"barwpks", 24}, {"wpqualitycom", 1}},
     {"wavpack", "-j1", "-f", "-b24", "-i", "-", "{out}"}, ".wv", wavpackLossy(0.8)},
    {"mppenc_telephone_ms1", Mpc, {{"mpcpresetcom", 0}, {"mpccmodecom", 1}}, {"mppenc", "--silent", "--overwrite", "--telephone", "--ms", "1", "-", "{out}"}, ".mpc", musepack(0.8)},
    {"mppenc_quality_0_ms15", Mpc, {{"cmpccustomset", 1}, {"barmpcquality", 0}, {"mpccmodecom", 8}},
     {"mppenc", "--silent", "--overwrite", "--quality", "0", "--ms", "15", "-", "{out}"}, ".mpc", musepack(0.5)},
    {"mppenc_quality_10_ms0", Mpc, {{"cmpccustomset", 1}, {"barmpcquality", 1000}, {"mpccmodecom", 0}},
     {"mppenc", "--silent", "--overwrite", "--quality", "10", "--ms", "0", "-", "{out}"}, ".mpc", musepack()},
    {"mppenc_radio_mono_8bit", Mpc, {{"mpcpresetcom", 2}, {"mpcsamplecom", 0}, {"mpcbitcom", 0}, {"mpcchannelcom", 0}},
     {"mppenc", "--silent", "--overwrite", "--radio", "-", "{out}"}, ".mpc", musepack()},
    {"mppenc_xtreme_24bit", Mpc, {{"mpcpresetcom", 4}, {"mpccmodecom", 6}, {"mpcsamplecom", 2}, {"mpcbitcom", 2}},
     {"mppenc", "--silent", "--overwrite", "--xtreme", "--ms", "12", "-", "{out}"}, ".mpc", musepack()},
    // "Decoupled" stereo changes the channels' waveforms a good deal.
    {"mppenc_decoupled_ms3", Mpc, {{"mpccmodecom", 3}}, {"mppenc", "--silent", "--overwrite", "--standard", "--ms", "3", "-", "{out}"}, ".mpc", musepack(0.75)},
    {"mppenc_insane_32bit", Mpc, {{"mpcpresetcom", 5}, {"mpccmodecom", 4}, {"mpcbitcom", 3}},
     {"mppenc", "--silent", "--overwrite", "--insane", "--ms", "10", "-", "{out}"}, ".mpc", musepack()},
    {"mppenc_braindead_ms13", Mpc, {{"mpcpresetcom", 6}, {"mpccmodecom", 7}}, {"mppenc", "--silent", "--overwrite", "--braindead", "--ms", "13", "-", "{out}"}, ".mpc", musepack()},
    {"FAAC_mpeg2", Aac, {{"aacmpegcom", 1}}, {"FAAC", "--mpeg-vers", "2", "-q", "<100>", "-o", "{out}", "-"}, ".aac", aac()},
    {"FAAC_mpeg4_average", Aac, {{"aacmpegcom", 2}, {"caacabr", 1}}, {"FAAC", "--mpeg-vers", "4", "-b", "<128>", "-o", "{out}", "-"}, ".aac", aac()},
    {"FAAC_lowest_quality", Aac, {{"baraacquality", 10}}, {"FAAC", "-q", "<10>", "-o", "{out}", "-"}, ".aac", aac(0.8)},
    {"FAAC_m4a", Aac, {{"aacformatcom", 2}}, {"FAAC", "-q", "<100>", "-o", "{out}", "-"}, ".m4a", aac()},
    {"FAAC_mp4_average_bandwidth", Aac, {{"aacformatcom", 1}, {"caacabr", 1}, {"baraacabr", 96}, {"caacbandwith", 1}, {"baraacbandwith", 20000}},
     {"FAAC", "-b", "<96>", "-c", "<20000>", "-o", "{out}", "-"}, ".mp4", aac()},
    {"FAAC_mono_8bit", Aac, kAacMono8 + SettingChanges{{"aacformatcom", 2}}, {"FAAC", "-q", "<100>", "-o", "{out}", "-"}, ".m4a", aac()},
    {"FAAC_24bit", Aac, {{"aacsamplecom", 6}, {"aacbitcom", 2}}, {"FAAC", "-q", "<100>", "-o", "{out}", "-"}, ".aac", aac()},
    {"FAAC_32bit", Aac, {{"aacformatcom", 2}, {"caacabr", 1}, {"baraacabr", 256}, {"aacbitcom", 3}}, {"FAAC", "-b", "<256>", "-o", "{out}", "-"}, ".m4a", aac()},
    {"FAAC_extensible_header", Aac, {{"aacformatcom", 2}, {"aacsamplecom", 6}, {"aacbitcom", 2}},
     {"FAAC", "-q", "<100>", "-o", "{out}", "-"}, ".m4a", aac(), std::nullopt, true},
    {"flac_level_0", Flac, {{"flaclevelcom", 0}}, {"flac", "-f", "--compression-level-0", "-o", "{out}", "-"}, ".flac", flacLossless()},
    {"flac_level_4_mono_8bit", Flac, kFlacMono8 + SettingChanges{{"flaclevelcom", 4}}, {"flac", "-f", "--compression-level-4", "-o", "{out}", "-"}, ".flac", flacLossless()},
    {"flac_24bit", Flac, {{"flacsamplecom", 6}, {"flacbitcom", 2}}, {"flac", "-f", "--compression-level-2", "-o", "{out}", "-"}, ".flac", flacLossless()},
    {"flac_extensible_header", Flac, {{"flaclevelcom", 3}, {"flacsamplecom", 6}, {"flacbitcom", 2}},
     {"flac", "-f", "--compression-level-3", "-o", "{out}", "-"}, ".flac", flacLossless(), std::nullopt, true},
};
// clang-format on

class EncoderLine : public testing::TestWithParam<EncoderCase> {
 protected:
  // The converter's own line for the case, writing `path`; its arguments
  // must be the row's.
  ConverterLine builtLine(const std::string& path) {
    const EncoderCase& c = GetParam();
    ConverterLine line = converterLine(c.format, c.settings, path);
    EXPECT_EQ(line.arguments, expandCommand(c.arguments, path));
    EXPECT_EQ(line.options.extension, c.extension);
    return line;
  }

  TestSignal signalFor(const ConverterLine& line, double seconds) {
    PcmLayout layout = GetParam().fedLayout.value_or(pcmLayoutOf(line.options.layout));
    layout.extensible = GetParam().extensibleHeader;
    return TestSignal::make(layout, seconds);
  }

  // Encodes the case's signal with the stream header `size` into `path`.
  void encodeAndCheck(const std::string& path, DataSize size) {
    const ConverterLine line = builtLine(path);
    const TestSignal signal = signalFor(line, kSeconds);
    const ProcessResult result = runArguments(line.arguments, signal.wavStream(size));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expectFaithful(path, signal, GetParam().expectation);
  }
  TempDir dir_;
};

class FirstRunLine : public EncoderLine {};
class OtherLine : public EncoderLine {};

TEST_P(FirstRunLine, EncodesTheStream) { encodeAndCheck(dir_.file("a" + GetParam().extension), DataSize::Exact); }

// The converter writes the header before it knows the length.
TEST_P(FirstRunLine, EncodesAStreamOfUnknownLength) {
  encodeAndCheck(dir_.file("unbounded" + GetParam().extension), DataSize::Unbounded);
  encodeAndCheck(dir_.file("zero" + GetParam().extension), DataSize::Zero);
}

// The path reaches the program as one argument: nothing in it is interpreted.
// The name is the one the converter gives a source full of shell characters
// (its double quotes become "_": they could not stand in a quoted line).
TEST_P(FirstRunLine, WritesANameFullOfShellCharacters) {
  const std::string path = convert::UniqueOutputName(dir_.path().string() + "/",
                                                     "/music/-a \"b\" 'c' $HOME `id` ; & | * ? [x] ü日本 é.flac",
                                                     GetParam().extension, 0, false, false);
  ASSERT_EQ(path, dir_.file("-a _b_ 'c' $HOME `id` ; & | * ? [x] ü日本 é" + GetParam().extension));
  const ConverterLine line = builtLine(path);
  const ProcessResult result = runArguments(line.arguments, signalFor(line, 0.5).wavStream());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(probeStream(path).codec, GetParam().expectation.codec);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 1)
      << "only the named file is written";
}

// Converting the same file twice must not stop at a question nobody can answer.
TEST_P(FirstRunLine, ReplacesAnExistingFile) {
  const std::string path = dir_.file("again" + GetParam().extension);
  writeFile(path, "not audio");
  const ConverterLine line = builtLine(path);
  const ProcessResult result = runArguments(line.arguments, signalFor(line, 0.5).wavStream());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(probeStream(path).codec, GetParam().expectation.codec);
}

INSTANTIATE_TEST_SUITE_P(Encoders, FirstRunLine, testing::ValuesIn(kFirstRunLines), caseName);

TEST_P(OtherLine, EncodesTheStream) { encodeAndCheck(dir_.file("a" + GetParam().extension), DataSize::Unbounded); }

INSTANTIATE_TEST_SUITE_P(Encoders, OtherLine, testing::ValuesIn(kOtherLines), caseName);

// A switch that is accepted but ignored would pass the tests above; the size
// of what a low and a high setting make tells them apart.
struct SettingSide {
  SettingChanges settings;
  CommandPattern arguments;
};

struct SettingPair {
  std::string name;
  OutputFormat format;
  SettingSide smaller;
  SettingSide larger;
  std::string extension;
};

// clang-format off
const std::vector<SettingPair> kSettingPairs = {
    {"lame_vbr_quality", Mp3,
     {{{"cmp3vbr", 1}, {"mp3minbitratecom", 3}, {"mp3maxbitratecom", 17}, {"mp3qualitycom", 9}, {"mp3channelcom", 0}},
      {"lame", "-b", "32", "-V", "9", "-B", "320", "-", "{out}"}},
     {{{"cmp3vbr", 1}, {"mp3minbitratecom", 3}, {"mp3maxbitratecom", 17}, {"mp3qualitycom", 0}, {"mp3channelcom", 0}},
      {"lame", "-b", "32", "-V", "0", "-B", "320", "-", "{out}"}},
     ".mp3"},
    {"lame_cbr_rate", Mp3,
     {{{"cmp3cbr", 1}, {"mp3cbrbitratecom", 7}, {"mp3channelcom", 0}}, {"lame", "-b", "64", "-", "{out}"}},
     {{{"cmp3cbr", 1}, {"mp3cbrbitratecom", 16}, {"mp3channelcom", 0}}, {"lame", "-b", "256", "-", "{out}"}},
     ".mp3"},
    {"oggenc2_glued_quality", Ogg,
     {{{"baroggquality", -150}}, {"oggenc2", "--quality-1.5", "-", "-o{out}"}},
     {kFirstRun, {"oggenc2", "-q", "2.75", "-", "-o{out}"}},
     ".ogg"},
    {"oggenc2_average", Ogg,
     {{{"coggaverage", 1}, {"oggnorbitratecom", 4}}, {"oggenc2", "-b", "64", "-", "-o{out}"}},
     {{{"coggaverage", 1}, {"oggnorbitratecom", 12}}, {"oggenc2", "-b", "256", "-", "-o{out}"}},
     ".ogg"},
    {"wavpack_hybrid_bits", WavPack,
     {{{"cwpcompress", 1}, {"cwpbs", 1}, {"barwpbs", 0}}, {"wavpack", "-j1", "-b0", "-i", "-", "{out}"}},
     {{{"cwpcompress", 1}, {"cwpbs", 1}, {"barwpbs", 239}}, {"wavpack", "-j1", "-b23.9", "-i", "-", "{out}"}},
     ".wv"},
    {"wavpack_hybrid_kbps", WavPack,
     {{{"cwpcompress", 1}, {"cwpks", 1}, {"barwpks", 24}}, {"wavpack", "-j1", "-b24", "-i", "-", "{out}"}},
     {kFirstRun, {"wavpack", "-j1", "-i", "-", "{out}"}},
     ".wv"},
    {"mppenc_preset", Mpc,
     {{{"mpcpresetcom", 0}}, {"mppenc", "--silent", "--overwrite", "--telephone", "-", "{out}"}},
     {{{"mpcpresetcom", 5}}, {"mppenc", "--silent", "--overwrite", "--insane", "-", "{out}"}},
     ".mpc"},
    {"mppenc_quality", Mpc,
     {{{"cmpccustomset", 1}, {"barmpcquality", 0}}, {"mppenc", "--silent", "--overwrite", "--quality", "0", "-", "{out}"}},
     {{{"cmpccustomset", 1}, {"barmpcquality", 1000}}, {"mppenc", "--silent", "--overwrite", "--quality", "10", "-", "{out}"}},
     ".mpc"},
    {"FAAC_quality", Aac,
     {{{"baraacquality", 10}}, {"FAAC", "-q", "<10>", "-o", "{out}", "-"}},
     {{{"baraacquality", 500}}, {"FAAC", "-q", "<500>", "-o", "{out}", "-"}},
     ".aac"},
    {"FAAC_average", Aac,
     {{{"aacformatcom", 2}, {"caacabr", 1}, {"baraacabr", 48}}, {"FAAC", "-b", "<48>", "-o", "{out}", "-"}},
     {{{"aacformatcom", 2}, {"caacabr", 1}, {"baraacabr", 256}}, {"FAAC", "-b", "<256>", "-o", "{out}", "-"}},
     ".m4a"},
};
// clang-format on

class SettingTakesEffect : public testing::TestWithParam<SettingPair> {};

// The side's line as the converter builds it for `path`, checked against the
// row's arguments.
std::vector<std::string> builtArguments(OutputFormat format, const SettingSide& side, const std::string& path,
                                        const std::string& extension) {
  const ConverterLine line = converterLine(format, side.settings, path);
  EXPECT_EQ(line.arguments, expandCommand(side.arguments, path));
  EXPECT_EQ(line.options.extension, extension);
  return line.arguments;
}

TEST_P(SettingTakesEffect, LowerSettingMakesASmallerFile) {
  const SettingPair& pair = GetParam();
  TempDir dir;
  const std::string wav = TestSignal::make(kStereo16, kSeconds).wavStream();
  const std::string small = dir.file("small" + pair.extension);
  const std::string large = dir.file("large" + pair.extension);
  ASSERT_EQ(runArguments(builtArguments(pair.format, pair.smaller, small, pair.extension), wav).exitCode, 0);
  ASSERT_EQ(runArguments(builtArguments(pair.format, pair.larger, large, pair.extension), wav).exitCode, 0);
  EXPECT_LT(static_cast<double>(std::filesystem::file_size(small)),
            0.8 * static_cast<double>(std::filesystem::file_size(large)));
}

void PrintTo(const SettingPair& pair, std::ostream* out) { *out << pair.name; }

INSTANTIATE_TEST_SUITE_P(Encoders, SettingTakesEffect, testing::ValuesIn(kSettingPairs),
                         [](const testing::TestParamInfo<SettingPair>& info) { return info.param.name; });

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// mpcenc knows neither mid/side mode 1 nor 2: it encodes as with mode 10 and
// reports every frame on standard error, enough to fill a pipe.
TEST(Mppenc, MidSideModesOneAndTwoEncodeQuietlyAsModeTen) {
  TempDir dir;
  const std::string wav = TestSignal::make(kStereo16, kSeconds).wavStream();
  // The mode list's items "reduced", "on" and "enhanced 1.5/3 db".
  auto encode = [&](const std::string& mode) {
    const int listIndex = mode == "10" ? 4 : std::stoi(mode);
    const std::string out = dir.file(mode + ".mpc");
    const ConverterLine line = converterLine(Mpc, {{"mpcpresetcom", 2}, {"mpccmodecom", listIndex}}, out);
    EXPECT_EQ(line.arguments, expandCommand({"mppenc", "--silent", "--overwrite", "--radio", "--ms", mode, "-", "{out}"}, out));
    const ProcessResult result = runArguments(line.arguments, wav);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(result.err.size(), 200u) << result.err.substr(0, 200);
    return fileBytes(out);
  };
  const std::string modeTen = encode("10");
  EXPECT_EQ(encode("1"), modeTen);
  EXPECT_EQ(encode("2"), modeTen);
}

}  // namespace
}  // namespace sondrel::test
