// The information open against real files: rate and channels as FFmpeg's own
// probe reports them, and a length within one frame of what decoding the
// whole file yields.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/decoders.h"
#include "shell/list_texts.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::shell;
using sondrel::test::fixture;

namespace {

struct OpenCase {
  const char* file;
  uint8_t decoder;
  int bits;            // resolution the row shows; 0 = undefined
  int frameTolerance;  // one codec frame
};

class InformationOpen : public ::testing::TestWithParam<OpenCase> {};

// Frames FFmpeg's command-line decoder delivers for the whole file.
int64_t decodedFrames(const std::string& path, int channels) {
  return static_cast<int64_t>(test::ffmpegDecode(path, "f32le").size() / 4 / static_cast<size_t>(channels));
}

TEST_P(InformationOpen, MatchesProbeAndDecodedLength) {
  const auto& c = GetParam();
  const std::string path = fixture(c.file);
  audio::Engine engine;
  auto info = readStreamInfo(engine, extensionOf(path), path);
  ASSERT_TRUE(info.has_value()) << c.file;
  EXPECT_EQ(info->decoder, c.decoder);
  EXPECT_EQ(std::to_string(info->sampleRate), test::ffprobeStream(path, "sample_rate"));
  EXPECT_EQ(std::to_string(info->channels), test::ffprobeStream(path, "channels"));
  EXPECT_EQ(info->bitsPerSample, c.bits);
  const int64_t decoded = decodedFrames(path, info->channels);
  const double decodedSeconds = static_cast<double>(decoded) / info->sampleRate;
  EXPECT_NEAR(info->duration, decodedSeconds, static_cast<double>(c.frameTolerance) / info->sampleRate) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, InformationOpen,
    ::testing::Values(OpenCase{"s16_44100_2.wav", kDecoderPlain, 16, 1}, OpenCase{"s24_48000_2.wav", kDecoderPlain, 24, 1},
                      OpenCase{"u8_8000_1.wav", kDecoderPlain, 8, 1}, OpenCase{"f32_44100_2.wav", kDecoderPlain, 0, 1},
                      OpenCase{"s16_44100_2.aiff", kDecoderPlain, 16, 1}, OpenCase{"cbr.mp3", kDecoderPlain, 0, 1152},
                      OpenCase{"vbr.mp3", kDecoderPlain, 0, 1152}, OpenCase{"noxing.mp3", kDecoderPlain, 0, 1152},
                      OpenCase{"sweep20_noxing.mp3", kDecoderPlain, 0, 1152},
                      OpenCase{"layer2.mp2", kDecoderPlain, 0, 1152}, OpenCase{"vorbis.ogg", kDecoderPlain, 0, 2048},
                      OpenCase{"musepack.mpc", kDecoderMusepack, 0, 1152},
                      OpenCase{"sweep20.mpc", kDecoderMusepack, 0, 1152}, OpenCase{"speex.spx", kDecoderSpeex, 0, 640},
                      OpenCase{"wma2.wma", kDecoderWMA, 0, 2048}, OpenCase{"adts.aac", kDecoderAAC, 0, 1024},
                      OpenCase{"sweep20.aac", kDecoderAAC, 0, 1024}, OpenCase{"aac.m4a", kDecoderMP4, 0, 1024},
                      OpenCase{"alac.m4a", kDecoderALAC, 16, 1}, OpenCase{"dolby.ac3", kDecoderAC3, 0, 1536},
                      OpenCase{"cri.adx", kDecoderADX, 0, 33}, OpenCase{"lossless.flac", kDecoderFLAC, 16, 1},
                      OpenCase{"hires.flac", kDecoderFLAC, 24, 1}, OpenCase{"pack.wv", kDecoderWavPack, 16, 1},
                      OpenCase{"truaudio.tta", kDecoderTTA, 16, 1}, OpenCase{"opus.opus", kDecoderPlain, 0, 1},
                      OpenCase{"mpeg25.mp3", kDecoderPlain, 0, 576}, OpenCase{"streamed.wv", kDecoderWavPack, 16, 1},
                      OpenCase{"quad_mask.wv", kDecoderWavPack, 16, 1},
                      // Written to a pipe (sizes 0xFFFFFFFF, and 0), DSD in WavPack, audio
                      // after a second ID3v2 tag, ADTS marked constant.
                      OpenCase{"piped.wav", kDecoderPlain, 16, 1}, OpenCase{"zero_sizes.wav", kDecoderPlain, 16, 1},
                      OpenCase{"dsd.wv", kDecoderWavPack, 0, 1}, OpenCase{"double_id3v2.mp3", kDecoderPlain, 0, 1152},
                      OpenCase{"cbr_marked.aac", kDecoderAAC, 0, 1024}),
    [](const auto& info) { return test::testName(info.param.file); });

TEST(InformationOpen, SynthesisedFormatsHaveTheirOwnLengths) {
  audio::Engine engine;
  // The MIDI fixture runs 2 s at 120 bpm, 2 s at 60 bpm and ends half a beat later.
  auto midi = readStreamInfo(engine, ".mid", fixture("melody.mid"));
  ASSERT_TRUE(midi.has_value());
  EXPECT_EQ(midi->decoder, kDecoderMIDI);
  EXPECT_NEAR(midi->duration, 4.5, 0.01);
  EXPECT_EQ(midi->sampleRate, engine.defaultRate());
  EXPECT_EQ(midi->channels, 2);
  // One pattern of 64 rows at speed 6 and 125 bpm: 64 * 6 * 0.02 s.
  auto mod = readStreamInfo(engine, ".MOD", fixture("tune.mod"));
  ASSERT_TRUE(mod.has_value());
  EXPECT_EQ(mod->decoder, kDecoderModule);
  EXPECT_NEAR(mod->duration, 7.68, 0.05);
}

TEST(InformationOpen, RefusesWhatItCannotDecode) {
  audio::Engine engine;
  for (const char* bad : {"empty.mp3", "random.mp3", "folder.mp3", "no-such-file.flac"})
    EXPECT_FALSE(readStreamInfo(engine, extensionOf(bad), fixture(bad)).has_value()) << bad;
  // Each refusal with the decoder's reason where it has one, for the user;
  // none where the file simply is not audio FFmpeg reads here.
  struct Refusal {
    const char* file;
    const char* reason;
  } refusals[] = {{"s32.flac", "32-bit FLAC is not supported by the decoder"},
                  {"mp3_in.wma", "its audio is MP3 (MPEG audio layer 3), which Sondrel does not read from a file of this type"},
                  {"dsd.dsf", ""}, {"empty.mp3", ""}};
  for (const auto& r : refusals) {
    std::string reason = "unset";
    EXPECT_FALSE(readStreamInfo(engine, extensionOf(r.file), fixture(r.file), &reason).has_value()) << r.file;
    EXPECT_EQ(reason, r.reason) << r.file;
  }
  // A FLAC stream named as another format is refused by that format's decoder.
  test::TempDir dir;
  std::filesystem::copy_file(fixture("lossless.flac"), dir.file("renamed.ape"));
  EXPECT_FALSE(readStreamInfo(engine, ".ape", dir.file("renamed.ape")).has_value());
  // CD tracks and OptimFROG have no decoder on this platform.
  test::writeFile(dir.file("track01.cda"), std::string(44, '\0'));
  EXPECT_FALSE(readStreamInfo(engine, ".cda", dir.file("track01.cda")).has_value());
}

// Files whose header states no length (written through a pipe), or a longer
// play time than the packets of a whole file hold, decode to their end
// without an error, exactly as FFmpeg decodes them.
TEST(InformationOpen, WholeFilesDecodeToTheirEndWhateverTheirHeaderStates) {
  audio::Engine engine;
  for (const char* name : {"piped.wav", "zero_sizes.wav", "long_header.wma"}) {
    auto stream = createStream(engine, decoderForExtension(extensionOf(name)), fixture(name), OpenPurpose::Conversion);
    ASSERT_TRUE(stream) << name;
    std::vector<uint8_t> block(19200);
    int64_t bytes = 0;
    while (size_t got = stream->read(block.data(), block.size())) bytes += static_cast<int64_t>(got);
    EXPECT_FALSE(stream->failed()) << name << ": " << stream->errorText();
    EXPECT_EQ(bytes / stream->blockAlign(), decodedFrames(fixture(name), stream->channels())) << name;
  }
}

TEST(DecoderChoice, ExtensionsInAnyLetterCase) {
  struct Case {
    const char* ext;
    uint8_t decoder;
  } cases[] = {{".mid", kDecoderMIDI}, {".KAR", kDecoderMIDI}, {".Rmi", kDecoderMIDI}, {".ac3", kDecoderAC3},
               {".cda", kDecoderCDTrack}, {".tta", kDecoderTTA}, {".OFR", kDecoderOptimFROG}, {".Flac", kDecoderFLAC},
               {".fla", kDecoderFLAC}, {".spx", kDecoderSpeex}, {".wMa", kDecoderWMA}, {".ape", kDecoderAPE},
               {".mpc", kDecoderMusepack}, {".MP+", kDecoderMusepack}, {".mpp", kDecoderMusepack},
               {".mp4", kDecoderMP4}, {".M4A", kDecoderMP4}, {".m4b", kDecoderMP4}, {".alac", kDecoderMP4},
               {".ale", kDecoderMP4}, {".aac", kDecoderAAC}, {".WV", kDecoderWavPack}, {".aix", kDecoderAIX},
               {".adx", kDecoderADX}, {".xm", kDecoderModule}, {".IT", kDecoderModule}, {".s3m", kDecoderModule},
               {".mod", kDecoderModule}, {".mtm", kDecoderModule}, {".UMX", kDecoderModule},
               {".MP3", kDecoderPlain}, {".wav", kDecoderPlain}, {".aiff", kDecoderPlain}, {".ogg", kDecoderPlain},
               {"", kDecoderPlain}};
  for (const auto& c : cases) EXPECT_EQ(decoderForExtension(c.ext), c.decoder) << c.ext;
}

}  // namespace
