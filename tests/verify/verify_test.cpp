// "Verify lossless output": every lossless output is decoded back and
// compared with what its encoder was fed; FFmpeg is the independent judge of
// the files, and an encoder that changes one sample must be caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "convert/converter.h"
#include "shell/decoders.h"
#include "support/recording_port.h"
#include "support/silent_progress.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::convert;
using sondrel::test::fixture;
namespace fs = std::filesystem;

namespace {

// Lets a test act between two blocks of a conversion.
class SteppingPort : public test::RecordingPort {
 public:
  void processEvents() override {
    RecordingPort::processEvents();
    if (onBlock) onBlock();
  }
  std::function<void()> onBlock;
};

struct VerifyFixture : ::testing::Test {
  test::TempDir dir;
  audio::Engine engine;
  SteppingPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{dir.path() / "qorv", dir.path().string() + "/music/"};
  test::SilentProgress progress;
  std::string outDir = dir.path().string() + "/out/";
  std::unique_ptr<Converter> converter = makeConverter(test::buildDir().string() + "/");

  VerifyFixture() { settings.setCheck("cverify", true); }

  std::unique_ptr<Converter> makeConverter(const std::string& programFolder) {
    auto c = std::make_unique<Converter>(engine, settings, list, port, progress, programFolder);
    c->setOutputFolder(outDir);
    return c;
  }
  std::string copy(const std::string& name, const std::string& as) {
    const std::string to = dir.file(as);
    fs::copy_file(fixture(name), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // Selects the entry of list `name` whose value is `value`.
  void choose(const std::string& name, int value) {
    for (size_t i = 0; i < settings.items(name).size(); ++i) {
      settings.setList(name, static_cast<int>(i));
      if (settings.selectedValue(name) == value) return;
    }
    ADD_FAILURE() << name << " offers no " << value;
  }
};

struct LosslessCase {
  const char* name;
  OutputFormat format;
  const char* page;  // prefix of the page's rate, depth and channel lists
  const char* source;
  int rate, bits, channels;
  const char* codec;
  // FFmpeg's sample format in which the output must equal the source, where
  // the layout is the source's own; null where a mixer changes it.
  const char* sameAs;
};

class EveryLosslessOutput : public VerifyFixture, public ::testing::WithParamInterface<LosslessCase> {};

TEST_P(EveryLosslessOutput, IsDecodedBackAndListedAsVerified) {
  const LosslessCase& c = GetParam();
  const std::string page = c.page;
  choose(page + "samplecom", c.rate);
  choose(page + "bitcom", c.bits);
  if (c.channels == 1) settings.setList(page + "channelcom", 0);
  list.addFile(fixture(c.source));
  converter->ConvertChecked(c.format);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  ASSERT_EQ(converter->outputs().size(), 1u);
  const std::string out = converter->outputs()[0];
  EXPECT_EQ(converter->verifiedOutputs(), converter->outputs());
  EXPECT_EQ(test::ffprobeStream(out, "codec_name"), c.codec);
  EXPECT_EQ(test::ffprobeStream(out, "sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(test::ffprobeStream(out, "channels"), std::to_string(c.channels));
  if (c.sameAs) {
    EXPECT_TRUE(test::ffmpegDecode(out, c.sameAs) == test::ffmpegDecode(fixture(c.source), c.sameAs));
  }
}

// 16-bit sources as float straight from the decoder; through a mixer for
// mono (8-bit integers for 8-bit WAV); 24-bit sources as float to 24 and 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Outputs, EveryLosslessOutput,
    ::testing::Values(
        LosslessCase{"wav16", OutputFormat::Wav, "wav", "lossless.flac", 44100, 16, 2, "pcm_s16le", "s16le"},
        LosslessCase{"wav8mono", OutputFormat::Wav, "wav", "lossless.flac", 44100, 8, 1, "pcm_u8", nullptr},
        LosslessCase{"wav24", OutputFormat::Wav, "wav", "hires.flac", 48000, 24, 2, "pcm_s24le", "s24le"},
        LosslessCase{"wav32", OutputFormat::Wav, "wav", "hires.flac", 48000, 32, 2, "pcm_s32le", "s32le"},
        LosslessCase{"flac8", OutputFormat::Flac, "flac", "lossless.flac", 44100, 8, 2, "flac", nullptr},
        LosslessCase{"flac16", OutputFormat::Flac, "flac", "lossless.flac", 44100, 16, 2, "flac", "s16le"},
        LosslessCase{"flac24", OutputFormat::Flac, "flac", "hires.flac", 48000, 24, 2, "flac", "s24le"},
        LosslessCase{"ape16", OutputFormat::Ape, "ape", "lossless.flac", 44100, 16, 2, "ape", "s16le"},
        LosslessCase{"ape24mono", OutputFormat::Ape, "ape", "hires.flac", 48000, 24, 1, "ape", nullptr},
        LosslessCase{"wavpack16", OutputFormat::WavPack, "wp", "lossless.flac", 44100, 16, 2, "wavpack", "s16le"},
        LosslessCase{"wavpack8mono", OutputFormat::WavPack, "wp", "s16_22050_1.wav", 22050, 8, 1, "wavpack", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyFixture, OutputsWithoutALosslessGuaranteeAreNotVerified) {
  list.addFile(fixture("lossless.flac"));
  converter->ConvertChecked(OutputFormat::Mp3);
  settings.setCheck("cwpcompress", true);  // WavPack's hybrid mode: a lossy file
  settings.setCheck("cwpbs", true);
  list.selectAll();
  converter->ConvertChecked(OutputFormat::WavPack);
  EXPECT_TRUE(port.errors.empty());
  EXPECT_EQ(converter->outputs().size(), 1u);
  EXPECT_TRUE(converter->verifiedOutputs().empty());
  // Nor is anything when the box is not ticked.
  settings.setCheck("cverify", false);
  list.selectAll();
  converter->ConvertChecked(OutputFormat::Flac);
  EXPECT_EQ(converter->outputs().size(), 1u);
  EXPECT_TRUE(converter->verifiedOutputs().empty());
}

// The check covers the samples as encoded: after the effects, only the
// stretches a cut keeps, only a cue track's part of its file, and the whole of
// a disc image.
TEST_F(VerifyFixture, WhatTheEncoderReceivesIsWhatIsChecked) {
  list.addFile(copy("sweep20.flac", "sweep.flac"));
  converter->attachEffects = [](audio::Stream& feed) {
    feed.addProcessor([](void* data, size_t bytes) {
      auto* samples = static_cast<float*>(data);
      for (size_t i = 0; i < bytes / sizeof(float); ++i) samples[i] *= -0.5f;
    });
  };
  converter->ConvertChecked(OutputFormat::Flac);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(converter->verifiedOutputs(), (std::vector<std::string>{outDir + "sweep.flac"}));
  EXPECT_FALSE(test::ffmpegDecode(outDir + "sweep.flac", "s16le") ==
               test::ffmpegDecode(fixture("sweep20.flac"), "s16le"));
  converter->attachEffects = nullptr;

  converter->ConvertPart(0, 2.5, 17, false, OutputFormat::Ape);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(converter->verifiedOutputs().size(), 1u);

  shell::FileRow track;
  track.caption = "Second";
  track.item = std::make_unique<shell::TAudioItem>();
  track.item->rowKind = shell::RowKind::CueTrack;
  track.item->decoder = shell::kDecoderFLAC;
  track.item->fileName = dir.file("sweep.flac");
  track.item->sampleRate = 44100;
  track.item->channels = 2;
  track.item->trackStart = 5;
  track.item->trackLength = 7;
  list.appendRow(std::move(track));
  list.selectAll();
  converter->ConvertChecked(OutputFormat::Wav);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(converter->verifiedOutputs(), (std::vector<std::string>{outDir + "sweep.wav", outDir + "Second.wav"}));

  settings.setList("cueformatcom", formatNumber(OutputFormat::WavPack) - 1);
  list.selectAll();
  converter->ConvertToCue();
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  ASSERT_EQ(converter->verifiedOutputs().size(), 1u);
  EXPECT_EQ(converter->verifiedOutputs()[0], converter->outputs()[0]);
}

TEST_F(VerifyFixture, ACancelledFileIsNotVerified) {
  list.addFile(copy("sweep20.flac", "sweep.flac"));
  port.onBlock = [&] {
    if (port.breaths == 20) converter->cancel();
  };
  converter->ConvertChecked(OutputFormat::Flac);
  EXPECT_EQ(port.status[0], "User Cancel Converting");
  EXPECT_TRUE(port.errors.empty());
  EXPECT_TRUE(converter->verifiedOutputs().empty());
  EXPECT_TRUE(fs::exists(outDir + "sweep.flac"));
}

// A stand-in for the FLAC encoder that passes the WAV stream through to the
// real one, but changes one bit of one sample when the output's name says so.
std::string tamperingFlac(const std::string& realFlac) {
  return "#!/bin/sh\n"
         "case \"$*\" in *spoiled*) ;; *) exec \"" +
         realFlac +
         "\" \"$@\" ;; esac\n"
         "{\n"
         "  dd bs=1044 count=1 iflag=fullblock status=none\n"
         "  byte=$(dd bs=1 count=1 status=none | od -An -tu1)\n"
         "  printf \"\\\\$(printf %03o $(( $byte ^ 1 )))\"\n"
         "  cat\n"
         "} | exec \"" +
         realFlac + "\" \"$@\"\n";
}

TEST_F(VerifyFixture, AChangedSampleFailsTheFileKeepsItAndTheBatchGoesOn) {
  test::TempDir programs;
  fs::create_directory(programs.path() / "bin");
  const fs::path flac = programs.path() / "bin/flac";
  test::writeFile(flac.string(), tamperingFlac((test::buildDir() / "bin/flac").string()));
  fs::permissions(flac, fs::perms::owner_all);
  auto tampered = makeConverter(programs.path().string() + "/");
  list.addFile(copy("lossless.flac", "spoiled.flac"));
  list.addFile(copy("lossless.flac", "good.flac"));
  tampered->ConvertChecked(OutputFormat::Flac);
  const std::string spoiled = outDir + "spoiled.flac";
  EXPECT_EQ(port.errors, (std::vector<std::string>{"Verify failed: " + spoiled}));
  EXPECT_EQ(tampered->failures(), 1);
  // Kept for inspection: a whole file, one bit off.
  ASSERT_TRUE(fs::exists(spoiled));
  const auto original = test::ffmpegDecode(fixture("lossless.flac"), "s16le");
  const auto changed = test::ffmpegDecode(spoiled, "s16le");
  ASSERT_EQ(changed.size(), original.size());
  EXPECT_EQ(std::mismatch(changed.begin(), changed.end(), original.begin()).first - changed.begin(), 1000);
  EXPECT_EQ(tampered->outputs(), (std::vector<std::string>{outDir + "good.flac"}));
  EXPECT_EQ(tampered->verifiedOutputs(), tampered->outputs());
  EXPECT_EQ(tampered->convertedCount(), 1);
}

}  // namespace
