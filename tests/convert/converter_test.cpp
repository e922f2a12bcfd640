// Conversions end to end: real encoders write the files, FFmpeg judges them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "convert/converter.h"
#include "convert/naming.h"
#include "settings/catalog.h"
#include "effects/effect_format.h"
#include "shell/cue_sheet_reader.h"
#include "shell/decoders.h"
#include "support/recording_port.h"
#include "support/test_support.h"
#include "convert_fixture.h"

using namespace sondrel;
using namespace sondrel::shell;
using namespace sondrel::convert;
using sondrel::test::fixture;
using sondrel::test::ConvertFixture;
using sondrel::test::RecordingProgress;
using sondrel::test::childProcesses;
namespace fs = std::filesystem;

namespace {

double probeDuration(const std::string& path) { return std::atof(test::ffprobeStream(path, "duration").c_str()); }

// Correlation of two mono renderings, for "the output is the source's sound".
double correlation(const std::string& a, const std::string& b) {
  auto decode = [](const std::string& path) {
    auto r = test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-ac", "1", "-ar", "8000", "-f", "f32le", "-"});
    std::vector<float> v(r.out.size() / 4);
    std::memcpy(v.data(), r.out.data(), v.size() * 4);
    return v;
  };
  const auto x = decode(a), y = decode(b);
  double best = 0;
  // Encoders add a little delay; look over a few milliseconds.
  for (int lag = 0; lag < 40; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    const size_t n = std::min(x.size(), y.size() > static_cast<size_t>(lag) ? y.size() - lag : 0);
    for (size_t i = 0; i < n; ++i) {
      xy += x[i] * y[i + lag];
      xx += x[i] * x[i];
      yy += y[i + lag] * y[i + lag];
    }
    if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
  }
  return best;
}

struct FormatCase {
  OutputFormat format;
  const char* source;
  const char* codec;
  const char* extension;
};

class EveryFormat : public ConvertFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, WritesAPlayableFileOfTheSettingsLayout) {
  const auto& c = GetParam();
  list.addFile(fixture(c.source));
  ASSERT_EQ(list.rowCount(), 1);
  converter->ConvertChecked(c.format);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  const std::string out = outDir + fs::path(c.source).stem().string() + c.extension;
  ASSERT_TRUE(fs::exists(out)) << out;
  EXPECT_EQ(test::ffprobeStream(out, "codec_name"), c.codec);
  EXPECT_EQ(test::ffprobeStream(out, "sample_rate"), "44100");
  EXPECT_EQ(test::ffprobeStream(out, "channels"), "2");
  // Within one 19200-byte block (of 16-bit stereo) of the source's length, plus
  // what the codec pads to its frames. Counted by decoding: FFmpeg's probe
  // misreads the length of Musepack files.
  const double decodedSeconds = static_cast<double>(test::ffmpegDecode(out, "s16le").size()) / 4 / 44100;
  EXPECT_NEAR(decodedSeconds, list.row(0).item->duration, 19200.0 / 4 / 44100 + 0.06) << out;
  EXPECT_GT(correlation(fixture(c.source), out), 0.9);
  EXPECT_EQ(progress.total, progress.maximum);
  EXPECT_EQ(progress.caption, batchCaption(c.format));
  EXPECT_EQ(port.status[0], "Converting");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    ::testing::Values(FormatCase{OutputFormat::Wav, "lossless.flac", "pcm_s16le", ".wav"},
                      FormatCase{OutputFormat::Mp3, "s16_22050_1.wav", "mp3", ".mp3"},
                      FormatCase{OutputFormat::Wma, "lossless.flac", "wmav2", ".wma"},
                      FormatCase{OutputFormat::Ogg, "hires.flac", "vorbis", ".ogg"},
                      FormatCase{OutputFormat::Ape, "lossless.flac", "ape", ".ape"},
                      FormatCase{OutputFormat::Flac, "cbr.mp3", "flac", ".flac"},
                      FormatCase{OutputFormat::WavPack, "lossless.flac", "wavpack", ".wv"},
                      FormatCase{OutputFormat::Mpc, "lossless.flac", "musepack8", ".mpc"},
                      FormatCase{OutputFormat::Aac, "vorbis.ogg", "aac", ".aac"}),
    [](const auto& info) { return std::string(info.param.extension + 1); });

TEST_F(ConvertFixture, MixerOnlyWhenLayoutChangesAndAlwaysForWma) {
  std::vector<int> bits;
  converter->attachEffects = [&](audio::Stream& feed) { bits.push_back(effects::EffectFormat::of(feed).bits); };
  list.addFile(fixture("lossless.flac"));
  converter->ConvertChecked(OutputFormat::Mp3);   // 44100 stereo to 44100 stereo: the decoder's float samples
  converter->ConvertChecked(OutputFormat::Wma);   // through a 16-bit mixer all the same
  settings.setList("wavsamplecom", 3);  // 22050 Hz
  settings.setList("wavchannelcom", 0); // mono
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(bits, (std::vector<int>{32, 16, 16}));
  const std::string wav = outDir + "lossless.wav";
  EXPECT_EQ(test::ffprobeStream(wav, "sample_rate"), "22050");
  EXPECT_EQ(test::ffprobeStream(wav, "channels"), "1");
  EXPECT_GT(correlation(fixture("lossless.flac"), wav), 0.9);
}

TEST_F(ConvertFixture, TwentyFourBitWavFromFloatKeepsTheSamples) {
  settings.setList("wavsamplecom", 6);  // 48000 Hz, as the source
  settings.setList("wavbitcom", 2);     // 24 bit
  list.addFile(fixture("hires.flac"));
  converter->ConvertChecked(OutputFormat::Wav);
  const std::string out = outDir + "hires.wav";
  EXPECT_EQ(test::ffprobeStream(out, "bits_per_sample"), "24");
  EXPECT_EQ(test::ffmpegDecode(out, "s24le"), test::ffmpegDecode(fixture("hires.flac"), "s24le"));
}

TEST_F(ConvertFixture, CueTrackRowConvertsOnlyItsStretch) {
  FileRow row;
  row.caption = "AC/DC: Track?";
  row.item = std::make_unique<TAudioItem>();
  row.item->rowKind = RowKind::CueTrack;
  row.item->decoder = kDecoderFLAC;
  row.item->fileName = fixture("sweep20.flac");
  row.item->sampleRate = 44100;
  row.item->channels = 2;
  row.item->trackStart = 5;
  row.item->trackLength = 7;
  list.appendRow(std::move(row));
  converter->ConvertChecked(OutputFormat::Wav);
  const std::string out = outDir + "AC_DC_ Track_.wav";
  ASSERT_TRUE(fs::exists(out));
  const auto whole = test::ffmpegDecode(fixture("sweep20.flac"), "s16le");
  const auto part = test::ffmpegDecode(out, "s16le");
  ASSERT_EQ(part.size(), 7u * 44100 * 4);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 5 * 44100 * 4));
  // Through a mixer (mono output) the stretch is exact too.
  settings.setList("wavchannelcom", 0);
  list.setChecked(0, true);
  list.listClicked();
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(test::ffprobeStream(out, "channels"), "1");
  EXPECT_NEAR(probeDuration(out), 7.0, 1e-3);
}

// The tracks of a lossless image, cut at their exact index times (1/75 s)
// and written as WAV in the image's own layout, join back into the image bit
// for bit: no track starts with the end of the one before, and the last runs
// to the image's end, half a second past its last whole second.
TEST_F(ConvertFixture, CueTracksOfAnImageJoinBackIntoIt) {
  shell::CueSheetReader reader{engine, list, port};
  list.setCueExpander(&reader);
  settings.setList("wavsamplecom", 0);   // 8000 Hz
  settings.setList("wavchannelcom", 0);  // mono, as the image
  copy("image612.flac", "image.flac");
  test::writeFile(dir.file("disc.cue"),
                  "FILE \"image.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 01:02:30\n"
                  "INDEX 01 01:02:37\nTRACK 03 AUDIO\nINDEX 01 05:10:74\nTRACK 04 AUDIO\nINDEX 01 10:07:01\n");
  list.addFile(dir.file("disc.cue"));
  ASSERT_EQ(list.rowCount(), 4);
  converter->ConvertChecked(OutputFormat::Wav);
  ASSERT_TRUE(port.errors.empty()) << port.errors[0];
  ASSERT_EQ(converter->outputs().size(), 4u);
  std::vector<uint8_t> joined;
  for (const std::string& out : converter->outputs()) {
    EXPECT_EQ(test::ffprobeStream(out, "sample_rate"), "8000");
    const auto part = test::ffmpegDecode(out, "s16le");
    joined.insert(joined.end(), part.begin(), part.end());
  }
  const auto image = test::ffmpegDecode(dir.file("image.flac"), "s16le");
  EXPECT_EQ(joined.size(), image.size());
  EXPECT_TRUE(joined == image);
  // The second track starts at 62 s and 37/75: sample 62 * 8000 + 37 * 8000 / 75.
  EXPECT_EQ(test::ffmpegDecode(converter->outputs()[0], "s16le").size(), size_t(62 * 8000 + 37 * 8000 / 75) * 2);
}

TEST_F(ConvertFixture, FailuresAreReportedAndTheBatchGoesOn) {
  // A program folder without encoders.
  test::TempDir empty;
  auto missing = makeConverter(empty.path().string() + "/");
  list.addFile(fixture("lossless.flac"));
  missing->ConvertChecked(OutputFormat::Mp3);
  missing->ConvertChecked(OutputFormat::Ape);
  // The message people know, then the program that could not be started and why.
  ASSERT_EQ(port.errors.size(), 2u);
  EXPECT_EQ(port.errors[0], "Couldn't useMP3 Encoder: cannot start " + empty.path().string() +
                                "/bin/lame: No such file or directory");
  EXPECT_EQ(port.errors[1].rfind("Couldn't use Encoder: cannot start " + empty.path().string() + "/bin/MAC", 0), 0u)
      << port.errors[1];
  EXPECT_EQ(progress.maximum, 0);

  // An encoder that quits after the first block: the error, then the next row.
  test::TempDir fake;
  fs::create_directory(fake.path() / "bin");
  test::writeFile((fake.path() / "bin/lame").string(), "#!/bin/sh\nhead -c 100 > /dev/null\nexit 1\n");
  fs::permissions(fake.path() / "bin/lame", fs::perms::owner_all);
  auto quitting = makeConverter(fake.path().string() + "/");
  list.addFile(fixture("cbr.mp3"));
  port.errors.clear();
  quitting->ConvertChecked(OutputFormat::Mp3);
  ASSERT_EQ(port.errors.size(), 2u);
  for (const auto& error : port.errors)
    EXPECT_NE(error.find(": lame stopped with exit code 1"), std::string::npos) << error;
  EXPECT_EQ(port.errors[0].rfind("Encoder Write Data Error: " + outDir + "lossless.mp3: ", 0), 0u) << port.errors[0];
  EXPECT_EQ(port.errors[1].rfind("Encoder Write Data Error: " + outDir + "cbr.mp3: ", 0), 0u) << port.errors[1];
  EXPECT_EQ(quitting->convertedCount(), 0);
}

TEST_F(ConvertFixture, UndecodableSourcesFailAndLeaveNoOutput) {
  // Both open and show a length, but FFmpeg decodes nothing of the first and
  // only a second of the second; the good file after them still converts.
  const std::string badMask = copy("unknown_mask.wv", "mask.wv");
  const std::string cut = copy("truncated.m4a", "cut.m4a");
  list.addFile(badMask);
  list.addFile(cut);
  list.addFile(copy("lossless.flac", "good.flac"));
  ASSERT_EQ(list.rowCount(), 3);
  for (OutputFormat format : {OutputFormat::Wav, OutputFormat::Flac, OutputFormat::Mp3}) {
    SCOPED_TRACE(formatNumber(format));
    port.errors.clear();
    list.selectAll();
    converter->ConvertChecked(format);
    ASSERT_EQ(port.errors.size(), 2u);
    EXPECT_EQ(port.errors[0].rfind("Cannot decode " + badMask + ": ", 0), 0u) << port.errors[0];
    EXPECT_EQ(port.errors[1].rfind("Cannot decode " + cut + ": ", 0), 0u) << port.errors[1];
    ASSERT_EQ(converter->outputs().size(), 1u);
    EXPECT_EQ(fs::path(converter->outputs()[0]).stem(), "good");
    EXPECT_EQ(converter->convertedCount(), 1);
    EXPECT_EQ(progress.maximum, 100);
    for (const char* stem : {"mask", "cut"})
      for (const char* ext : {".wav", ".flac", ".mp3"}) EXPECT_FALSE(fs::exists(outDir + stem + ext)) << stem << ext;
  }
}

TEST_F(ConvertFixture, CommandChecksBeforeStarting) {
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(port.infos, (std::vector<std::string>{"Please add audio file to list!"}));
  list.addFile(copy("lossless.flac", "a.flac"));
  list.selectNone();
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(port.infos.back(), "Please select audio files to convert!");
  list.selectAll();
  test::writeFile(dir.file("blocker"), "x");
  converter->setOutputFolder(dir.file("blocker") + "/sub");
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(port.errors.back(), "Cannot create " + dir.file("blocker") + "/sub");
}

TEST_F(ConvertFixture, MissingSourceStopsTheBatch) {
  list.addFile(copy("lossless.flac", "a.flac"));
  list.addFile(copy("cbr.mp3", "b.mp3"));
  list.addFile(copy("vbr.mp3", "c.mp3"));
  fs::remove(dir.file("b.mp3"));
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(port.errors, (std::vector<std::string>{"Not Find " + dir.file("b.mp3")}));
  EXPECT_TRUE(fs::exists(outDir + "a.wav"));
  EXPECT_FALSE(fs::exists(outDir + "c.wav"));
  // The status bar says the batch is over and why, not "Converting".
  EXPECT_EQ(port.status[0], "Not Find " + dir.file("b.mp3"));
}

// WMA settings the encoder cannot work with stop the command before any file,
// with one message that names the setting to change.
TEST_F(ConvertFixture, UnusableWmaSettingsStopBeforeTheFirstFile) {
  struct Case {
    const char* why;
    std::function<void()> set;
    std::string named;
  };
  const Case cases[] = {
      {"VBR", [&] { settings.setCheck("cwmavbr", true); }, "\"CBR\""},
      {"above 48 kHz", [&] { settings.setList("wmasamplecom", settings.items("wmasamplecom").size() - 1); },
       "\"SampleRate:\""},
      {"Pro codec", [&] { settings.setList("wmacodeccom", 1); }, "\"WMA Standard\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    settings.restorePageDefaults(settings::kWmaPage);
    list.clear();
    list.addFile(copy("lossless.flac", "a.flac"));
    list.addFile(copy("cbr.mp3", "b.mp3"));
    port.errors.clear();
    progress.shown = false;
    c.set();
    converter->ConvertChecked(OutputFormat::Wma);
    ASSERT_EQ(port.errors.size(), 1u);
    EXPECT_NE(port.errors[0].find("No Codec on this settings"), std::string::npos) << port.errors[0];
    EXPECT_NE(port.errors[0].find(c.named), std::string::npos) << port.errors[0];
    EXPECT_FALSE(progress.shown);
    EXPECT_FALSE(fs::exists(outDir + "a.wma"));
  }
}

TEST_F(ConvertFixture, CancelDuringTheSecondFile) {
  list.addFile(copy("sweep20.flac", "a.flac"));
  list.addFile(copy("sweep20.wv", "b.wv"));
  list.addFile(copy("sweep20.mp3", "c.mp3"));
  progress.onProgress = [&] {
    if (progress.labels.size() == 2 && progress.file >= 30) converter->cancel();
  };
  converter->ConvertChecked(OutputFormat::Wav);
  EXPECT_EQ(port.status[0], "User Cancel Converting");
  EXPECT_TRUE(fs::exists(outDir + "a.wav"));
  ASSERT_TRUE(fs::exists(outDir + "b.wav"));  // the partial second file stays
  EXPECT_LT(probeDuration(outDir + "b.wav"), 19.0);
  EXPECT_FALSE(fs::exists(outDir + "c.wav"));
  for (int i = 0; i < list.rowCount(); ++i) EXPECT_FALSE(list.row(i).checked);
  // Unticked rows are counted at once: nothing is left to convert.
  EXPECT_EQ(list.checkedCount(), 0);
  EXPECT_EQ(port.status[1], "Total selected:0");
}

TEST_F(ConvertFixture, HostileNamesAreNeverInterpreted) {
  for (const char* name : {"a b \"c\".flac", "$(touch pwned).flac", "`touch pwned2`.flac", "-rf.flac", "Ünïcødé ß.flac"})
    list.addFile(copy("lossless.flac", name));
  fs::current_path(dir.path());
  converter->ConvertChecked(OutputFormat::Mp3);
  EXPECT_TRUE(port.errors.empty());
  EXPECT_EQ(converter->outputs().size(), 5u);
  for (const auto& out : converter->outputs()) EXPECT_EQ(test::ffprobeStream(out, "codec_name"), "mp3") << out;
  EXPECT_FALSE(fs::exists(dir.file("pwned")));
  EXPECT_FALSE(fs::exists(dir.file("pwned2")));
}

// Several files at once give what a batch in list order gives: the same names
// under both naming rules and the overwrite rule, the same bytes, the same
// list of outputs.
TEST_F(ConvertFixture, FilesAtOnceMatchTheBatchInListOrder) {
  fs::create_directories(dir.path() / "one");
  fs::create_directories(dir.path() / "two");
  const std::string sources[] = {copy("lossless.flac", "one/a.flac"), copy("sweep20.flac", "two/a.flac"),
                                 copy("cbr.mp3", "one/b.mp3"),        copy("vbr.mp3", "two/c.mp3"),
                                 copy("sweep20.wv", "two/b.wv"),      copy("s16_22050_1.wav", "one/d.wav")};
  for (const auto& source : sources) list.addFile(source);
  struct Case {
    OutputFormat format;
    bool trackRule, overwrite;
  };
  for (const Case c : {Case{OutputFormat::Wav, false, true}, Case{OutputFormat::Wav, false, false},
                       Case{OutputFormat::Mp3, true, false}, Case{OutputFormat::Flac, true, true}}) {
    SCOPED_TRACE(std::to_string(formatNumber(c.format)) + (c.trackRule ? " track rule" : " file names") +
                 (c.overwrite ? " overwrite" : " keep"));
    settings.setList("namecom", c.trackRule ? 1 : 0);
    settings.setCheck("coverwrite", c.overwrite);
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<std::vector<uint8_t>>> contents;
    for (int jobs : {1, 3}) {
      const std::string out = dir.file("out" + std::to_string(jobs) + std::to_string(formatNumber(c.format)) +
                                       std::to_string(c.trackRule) + std::to_string(c.overwrite)) + "/";
      // Files already there take part in the naming.
      fs::create_directories(out);
      test::writeFile(out + "a.wav", "old");
      test::writeFile(out + "Track2.mp3", "old");
      converter->setOutputFolder(out);
      settings.setNumber("spinjobs", jobs);
      list.selectAll();
      port.errors.clear();
      converter->ConvertChecked(c.format);
      ASSERT_TRUE(port.errors.empty()) << port.errors.front();
      EXPECT_EQ(progress.total, progress.maximum);
      names.emplace_back();
      contents.emplace_back();
      for (const auto& output : converter->outputs()) {
        names.back().push_back(fs::path(output).filename().string());
        contents.back().push_back(test::readFile(output));
      }
    }
    EXPECT_EQ(names[0].size(), 6u);
    EXPECT_EQ(names[0], names[1]);
    EXPECT_TRUE(contents[0] == contents[1]);
  }
}

TEST_F(ConvertFixture, AFailingFileAmongFilesAtOnceFailsAlone) {
  settings.setNumber("spinjobs", 3);
  const std::string bad = copy("unknown_mask.wv", "mask.wv");
  list.addFile(copy("lossless.flac", "a.flac"));
  list.addFile(bad);
  list.addFile(copy("cbr.mp3", "b.mp3"));
  list.addFile(copy("sweep20.flac", "c.flac"));
  list.addFile(copy("vbr.mp3", "d.mp3"));
  list.addFile(copy("vorbis.ogg", "e.ogg"));
  fs::remove(dir.file("d.mp3"));
  converter->ConvertChecked(OutputFormat::Flac);
  // The message of each, once; a missing file still ends the batch where it
  // stands in the list, after the files before it.
  ASSERT_EQ(port.errors.size(), 2u);
  EXPECT_EQ(port.errors[0].rfind("Cannot decode " + bad + ": ", 0), 0u) << port.errors[0];
  EXPECT_EQ(port.errors[1], "Not Find " + dir.file("d.mp3"));
  EXPECT_EQ(converter->outputs(), (std::vector<std::string>{outDir + "a.flac", outDir + "b.flac", outDir + "c.flac"}));
  EXPECT_EQ(converter->convertedCount(), 3);
  EXPECT_FALSE(fs::exists(outDir + "mask.flac"));
  EXPECT_FALSE(fs::exists(outDir + "e.flac"));
  EXPECT_EQ(test::ffmpegDecode(outDir + "c.flac", "s16le"), test::ffmpegDecode(fixture("sweep20.flac"), "s16le"));
  EXPECT_EQ(port.status[0], "Not Find " + dir.file("d.mp3"));
}

TEST_F(ConvertFixture, CancelStopsEveryFileRunningAtOnce) {
  settings.setNumber("spinjobs", 3);
  for (const char* name : {"a", "b", "c", "d", "e"}) list.addFile(copy("sweep20.flac", std::string(name) + ".flac"));
  int highest = 0;
  progress.onProgress = [&] {
    highest = std::max(highest, progress.total);
    if (progress.file >= 20 && progress.shown) {
      // What the window's Cancel does: the batch stops and the window closes.
      converter->cancel();
      progress.shown = false;
    }
  };
  converter->ConvertChecked(OutputFormat::Mp3);
  // Files finishing after the Cancel do not bring the window back.
  EXPECT_FALSE(progress.shown);
  // Every encoder program has ended and been waited for.
  EXPECT_EQ(childProcesses(), 0);
  EXPECT_EQ(port.status[0], "User Cancel Converting");
  EXPECT_EQ(list.checkedCount(), 0);
  EXPECT_FALSE(fs::exists(outDir + "d.mp3"));
  EXPECT_FALSE(fs::exists(outDir + "e.mp3"));
  // The file bar showed the first file, the total bar more than one file's share.
  EXPECT_EQ(progress.labels.front(), "Convert File:a.flac");
  EXPECT_GT(highest, 20);
  EXPECT_TRUE(port.errors.empty());
}

}  // namespace
