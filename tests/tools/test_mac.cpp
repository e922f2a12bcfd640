// Tests of bin/MAC. FFmpeg's Monkey's Audio decoder is the judge: whatever MAC
// writes must decode to exactly the samples it was given, with every frame
// CRC checked, and the file's own bookkeeping must agree with what it holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ape_file.h"
#include "support/test_support.h"
#include "support/wav_synth.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

const std::string kMac = MAC_PROGRAM;
constexpr int kLevels[] = {1000, 2000, 3000, 4000, 5000};

// Frame lengths the encoder uses; inputs longer than these span several frames.
std::size_t frameBlocks(int level) { return level == 5000 ? 73728 * 16 : level == 4000 ? 73728 * 4 : 73728; }

// Builds the level argument that goes after the output path; for example, level 3000 gives
// "-c3000".
std::string levelSwitch(int level) { return "-c" + std::to_string(level); }

// Gives FFmpeg's raw output format for each depth. 8-bit WAV samples are unsigned and wider ones
// are signed little-endian. Any depth other than 8 or 16 is taken as 24, which is the only other
// depth these cases use.
const char* rawFormat(int bits) { return bits == 8 ? "u8" : bits == 16 ? "s16le" : "s24le"; }

// Copies the bytes one for one into a string, so binary audio can be handed to writeFile or to a
// child's standard input.
std::string asText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) { writeFile(path, asText(bytes)); }

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector rather
// than an error.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorts the names so that two listings compare equal whatever order the directory yields them in.
// Failures relies on this to see that MAC added or removed nothing.
std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Feeds the WAV on standard input, as the converter does.
ProcessResult encodeFromStdin(const std::string& wav, const std::string& ape, int level) {
  // The argument order is input, output, then level switch. The Failures test builds the same
  // order itself so it can vary the trailing arguments.
  return run({kMac, "-", ape, levelSwitch(level)}, asText(readBytes(wav)));
}

// Decodes with frame CRCs checked and any decoding error fatal.
ProcessResult decode(const std::string& ape, int bits) {
  // crccheck makes FFmpeg verify each frame's CRC, and explode with -xerror turns the first
  // problem into a failed exit. The samples go to stdout in the raw format matching the input
  // depth, so they can be compared byte for byte with the encoded PCM.
  return run({"ffmpeg", "-nostdin", "-v", "error", "-err_detect", "crccheck+explode", "-xerror", "-i", ape, "-f",
              rawFormat(bits), "-"});
}

// Checks the length first, then reports only the first differing offset. A failure therefore gives
// one short message instead of printing whole buffers of audio.
testing::AssertionResult sameBytes(const std::string& decoded, const std::vector<uint8_t>& expected) {
  if (decoded.size() != expected.size())
    return testing::AssertionFailure() << "decoded " << decoded.size() << " bytes, expected " << expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (static_cast<uint8_t>(decoded[i]) != expected[i])
      return testing::AssertionFailure() << "first difference at byte " << i << " of " << expected.size();
  }
  return testing::AssertionSuccess();
}

// Encodes `pcm` wrapped in a plain WAV and expects FFmpeg to give it back.
void expectRoundTrip(const TempDir& folder, const PcmShape& shape, const std::vector<uint8_t>& pcm, int level) {
  const std::string wav = folder.file("in.wav");
  const std::string ape = folder.file("out.ape");
  writeBytes(wav, makeWav(shape, pcm));

  // The encoder must both succeed and stay silent: any text on stderr fails the case even with
  // exit code 0.
  const ProcessResult encoded = encodeFromStdin(wav, ape, level);
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  EXPECT_EQ(encoded.err, "");

  const ProcessResult decoded = decode(ape, shape.bits);
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  EXPECT_EQ(decoded.err, "");
  EXPECT_TRUE(sameBytes(decoded.out, pcm));
}

// --- every level, depth and channel count, on music and on edge signals ------

struct RoundTripCase {
  int level;
  int bits;
  int channels;
  Signal signal;
  std::size_t blocks;
};

std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int level : kLevels) {
    for (int bits : {8, 16, 24}) {
      for (int channels : {1, 2}) {
        // Music runs past the first frame and ends part-way into the next.
        cases.push_back({level, bits, channels, Signal::Music, frameBlocks(level) + 1237});
        // A single block makes a file whose only frame holds one sample per channel.
        cases.push_back({level, bits, channels, Signal::Music, 1});
        cases.push_back({level, bits, channels, Signal::Silence, 3000});
        cases.push_back({level, bits, channels, Signal::Square, 5001});
        cases.push_back({level, bits, channels, Signal::Noise, 4099});
        // IdenticalChannels only applies to stereo. So mono gets five cases per level and depth
        // and stereo gets six: 5 levels × 3 depths × (5 + 6) = 165 cases.
        if (channels == 2) cases.push_back({level, bits, channels, Signal::IdenticalChannels, 6007});
      }
    }
  }
  return cases;
}

// Builds a unique test name from every field. Level 1000, 16 bits, stereo music of 73728 + 1237
// blocks gives "c1000_16bit_stereo_" + signalName(...) + "_74965".
std::string roundTripName(const testing::TestParamInfo<RoundTripCase>& info) {
  const RoundTripCase& c = info.param;
  return "c" + std::to_string(c.level) + "_" + std::to_string(c.bits) + "bit_" +
         (c.channels == 2 ? "stereo_" : "mono_") + signalName(c.signal) + "_" + std::to_string(c.blocks);
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, FfmpegDecodesExactlyTheInput) {
  const RoundTripCase& c = GetParam();
  // Every round trip runs at 44100 Hz; rates are covered separately by the Probe cases.
  const PcmShape shape{c.bits, c.channels, 44100};
  TempDir folder;
  expectRoundTrip(folder, shape, synthesize(c.signal, shape, c.blocks), c.level);
}

INSTANTIATE_TEST_SUITE_P(AllLevelsDepthsAndSignals, RoundTrip, testing::ValuesIn(roundTripCases()), roundTripName);

// --- the WAV streams the encoder must accept --------------------------------

struct InputCase {
  const char* name;
  WavLayout layout;
  bool fromPath;           // give the WAV as a file path instead of "-"
  std::size_t strayBytes;  // bytes of an incomplete block after the audio
};

class InputVariants : public testing::TestWithParam<InputCase> {};

TEST_P(InputVariants, AreEncodedLosslessly) {
  const InputCase& c = GetParam();
  const PcmShape shape{16, 2, 48000};
  const std::vector<uint8_t> pcm = synthesize(Signal::Music, shape, 20011);
  std::vector<uint8_t> wav = makeWav(shape, pcm, c.layout);
  // The stray 0x55 bytes follow the PCM, yet the expected decode is still pcm alone. With 16-bit
  // stereo a block is 4 bytes, so 3 stray bytes are an incomplete block that the encoder has to
  // drop.
  wav.insert(wav.end(), c.strayBytes, 0x55);

  TempDir folder;
  const std::string wavPath = folder.file("in.wav");
  const std::string ape = folder.file("out.ape");
  writeBytes(wavPath, wav);

  // fromPath hands MAC the WAV's path; otherwise the same bytes arrive on standard input behind
  // "-".
  const ProcessResult encoded = c.fromPath ? run({kMac, wavPath, ape, "-c2000"}) : encodeFromStdin(wavPath, ape, 2000);
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  const ProcessResult decoded = decode(ape, shape.bits);
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  EXPECT_TRUE(sameBytes(decoded.out, pcm));
}

// Sets both the RIFF and data chunk sizes to `size`, as a writer that cannot seek back leaves
// them. An exact decode then shows that the encoder found the audio's end by reading to the end of
// input, not from the header.
WavLayout streamed(uint32_t size) {
  WavLayout layout;
  layout.useRiffSizeOverride = layout.useDataSizeOverride = true;
  layout.riffSizeOverride = layout.dataSizeOverride = size;
  return layout;
}

// Starts from the default layout and applies one change, so each case names only what differs.
WavLayout with(std::function<void(WavLayout&)> change) {
  WavLayout layout;
  change(layout);
  return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Wav, InputVariants,
    testing::Values(InputCase{"StreamedSizesZero", streamed(0), false, 0},
                    InputCase{"StreamedSizesAllOnes", streamed(0xFFFFFFFFu), false, 0},
                    InputCase{"StreamedWithIncompleteLastBlock", streamed(0), false, 3},
                    InputCase{"UnknownChunksBeforeData", with([](WavLayout& l) { l.chunksBeforeData = true; }), false,
                              0},
                    InputCase{"ChunkAfterData", with([](WavLayout& l) { l.chunkAfterData = true; }), false, 0},
                    InputCase{"ExtensiblePcm", with([](WavLayout& l) { l.extensible = true; }), false, 0},
                    InputCase{"FilePathInsteadOfStdin", WavLayout{}, true, 0}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// --- what FFmpeg's prober reads from the header ------------------------------

struct ProbeCase {
  uint32_t rate;
  int bits;
  int channels;
  std::size_t blocks;
};

// Parses ffprobe's key=value lines into a map and skips lines without '='. A field that ffprobe
// did not print reads back as an empty string through operator[].
std::map<std::string, std::string> probe(const std::string& path) {
  const ProcessResult result =
      run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
           "stream=sample_rate,channels,duration_ts,duration", "-of", "default=noprint_wrappers=1", path});
  std::map<std::string, std::string> fields;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, ReportsRateChannelsAndDuration) {
  const ProbeCase& c = GetParam();
  const PcmShape shape{c.bits, c.channels, c.rate};
  TempDir folder;
  const std::string wav = folder.file("in.wav");
  const std::string ape = folder.file("out.ape");
  writeBytes(wav, makeWav(shape, synthesize(Signal::Music, shape, c.blocks)));
  ASSERT_EQ(encodeFromStdin(wav, ape, 3000).exitCode, 0);

  auto fields = probe(ape);
  EXPECT_EQ(fields["sample_rate"], std::to_string(c.rate));
  EXPECT_EQ(fields["channels"], std::to_string(c.channels));
  // duration_ts counts samples at the stream's own rate, so it must equal the block count exactly.
  // For example, 8000 Hz with 8000 * 3 + 7 = 24007 blocks must report 24007 and a duration of
  // 3.000875 s.
  EXPECT_EQ(fields["duration_ts"], std::to_string(c.blocks));
  EXPECT_NEAR(std::stod(fields["duration"]), static_cast<double>(c.blocks) / c.rate, 1e-6);
}

// Each length misses a whole second by a few blocks, or lands on one exactly, so a rounded
// duration would show up.
INSTANTIATE_TEST_SUITE_P(Rates, Probe,
                         testing::Values(ProbeCase{8000, 16, 1, 8000 * 3 + 7}, ProbeCase{22050, 8, 2, 22050 + 1},
                                         ProbeCase{44100, 24, 2, 44100 * 2 + 3}, ProbeCase{96000, 16, 2, 96000},
                                         ProbeCase{192000, 24, 1, 192000 + 5}),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
                           // Case names read like "8000Hz_16bit_1ch"; the block count is left out
                           // because no two cases share rate, depth and channels.
                           return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.bits) + "bit_" +
                                  std::to_string(info.param.channels) + "ch";
                         });

// --- the file's own bookkeeping: header, seek table and MD5 -----------------

struct LayoutCase {
  int level;
  PcmShape shape;
  std::size_t blocks;
};

// Hashes with the md5sum tool by way of a file in the test folder. Its output begins with the
// digest's 32 hex digits, which is all that is kept.
std::string md5Hex(const std::vector<uint8_t>& bytes, const TempDir& folder) {
  const std::string path = folder.file("md5-input");
  writeBytes(path, bytes);
  const ProcessResult result = run({"md5sum", path});
  return result.out.substr(0, 32);
}

// Writes lowercase hex, high nibble first, to match md5sum; for example, byte 0xA7 becomes "a7".
std::string hex(const std::array<uint8_t, 16>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

class FileLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FileLayout, HeaderSeekTableAndMd5DescribeTheFrames) {
  const LayoutCase& c = GetParam();
  TempDir folder;
  const std::string wav = folder.file("in.wav");
  const std::string ape = folder.file("out.ape");
  writeBytes(wav, makeWav(c.shape, synthesize(Signal::Music, c.shape, c.blocks)));
  ASSERT_EQ(encodeFromStdin(wav, ape, c.level).exitCode, 0);

  const std::vector<uint8_t> file = readBytes(ape);
  const ApeLayout a = readApeLayout(file);
  EXPECT_EQ(a.magic, "MAC ");
  EXPECT_EQ(a.version, 3990);
  EXPECT_EQ(a.compressionLevel, c.level);
  EXPECT_EQ(a.bits, c.shape.bits);
  EXPECT_EQ(a.channels, c.shape.channels);
  EXPECT_EQ(a.sampleRate, c.shape.rate);

  ASSERT_GT(a.blocksPerFrame, 0u);
  // Ceiling division: 73728 * 3 + 5 blocks at 73728 per frame gives 4 frames, the last holding 5
  // blocks.
  const std::size_t frames = (c.blocks + a.blocksPerFrame - 1) / a.blocksPerFrame;
  EXPECT_EQ(a.totalFrames, frames);
  // When the count fills frames exactly, as 73728 blocks in one 73728-block frame, the final frame
  // holds a full 73728 blocks, not zero.
  EXPECT_EQ(a.finalFrameBlocks, c.blocks - (frames - 1) * a.blocksPerFrame);
  ASSERT_EQ(a.seekTable.size(), frames);

  // The first frame starts right after the descriptor, header, seek table and stored WAV header,
  // in that order.
  const uint32_t firstFrame = a.descriptorBytes + a.headerBytes + a.seekTableBytes + a.wavHeaderBytes;
  EXPECT_EQ(a.seekTable.front(), firstFrame);
  // Seek offsets must grow strictly, since each frame has to take at least one byte.
  for (std::size_t i = 1; i < a.seekTable.size(); ++i) EXPECT_LT(a.seekTable[i - 1], a.seekTable[i]);
  EXPECT_LT(a.seekTable.back(), file.size());
  // Accounts for every byte of the file: the leading parts, the frame data, and the stored WAV
  // tail.
  EXPECT_EQ(firstFrame + a.frameDataBytes + a.wavTailBytes, file.size());

  // The MD5 covers the frame data, then the header, then the seek table.
  std::vector<uint8_t> covered(file.begin() + firstFrame, file.begin() + firstFrame + a.frameDataBytes);
  // The header and seek table sit back to back after the descriptor, so one contiguous range
  // covers both in the order the digest expects.
  const auto header = file.begin() + a.descriptorBytes;
  covered.insert(covered.end(), header, header + a.headerBytes + a.seekTableBytes);
  EXPECT_EQ(hex(a.md5), md5Hex(covered, folder));
}

// The cases cover several full frames plus 5 blocks, exactly one frame, one block past four
// frames, and a file far shorter than one frame.
INSTANTIATE_TEST_SUITE_P(Levels, FileLayout,
                         testing::Values(LayoutCase{1000, {16, 2, 44100}, 73728 * 3 + 5},
                                         LayoutCase{2000, {8, 1, 8000}, 73728},
                                         LayoutCase{4000, {24, 2, 48000}, 73728 * 4 + 1},
                                         LayoutCase{5000, {16, 1, 22050}, 1000}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           return "c" + std::to_string(info.param.level) + "_" + std::to_string(info.param.blocks);
                         });

// --- higher levels pay off ---------------------------------------------------

TEST(Compression, HigherLevelsAreNeverLargerOnMusic) {
  const PcmShape shape{16, 2, 44100};
  TempDir folder;
  const std::string wav = folder.file("in.wav");
  writeBytes(wav, makeWav(shape, synthesize(Signal::Music, shape, 44100 * 8)));

  // A previous size of 0 means the first level only sets the baseline.
  std::uintmax_t previous = 0;
  for (int level : kLevels) {
    const std::string ape = folder.file("out" + std::to_string(level) + ".ape");
    ASSERT_EQ(encodeFromStdin(wav, ape, level).exitCode, 0);
    const std::uintmax_t size = fs::file_size(ape);
    if (previous != 0) {
      // Equal sizes pass; a higher level only has to be no larger.
      EXPECT_LE(size, previous) << "level " << level;
    }
    previous = size;
  }
}

// --- failures: one line on stderr, non-zero exit, no output left behind -----

enum class OutputPlace { Fresh, AlreadyThere, InMissingFolder, IsAFolder };

struct FailureCase {
  const char* name;
  std::function<std::vector<uint8_t>()> input;
  // Every case defaults to a valid level, so a case that only supplies input tests that input
  // alone.
  std::vector<std::string> trailingArgs = {"-c2000"};
  OutputPlace output = OutputPlace::Fresh;
  bool inputMissing = false;
};

std::vector<uint8_t> musicWav(const WavLayout& layout) {
  const PcmShape shape{16, 2, 44100};
  return makeWav(shape, synthesize(Signal::Music, shape, 1000), layout);
}

// Keeps only the first `count` bytes of a WAV; the table cuts a valid one at 30, 36 and 44 bytes.
std::vector<uint8_t> firstBytes(std::vector<uint8_t> bytes, std::size_t count) {
  bytes.resize(count);
  return bytes;
}

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ExitNonZeroWithOneLineAndNoOutput) {
  const FailureCase& c = GetParam();
  TempDir folder;
  const std::string wav = folder.file("in.wav");
  writeBytes(wav, c.input());

  std::string output = folder.file("out.ape");
  if (c.output == OutputPlace::InMissingFolder) output = folder.file("missing/out.ape");
  // Uses the temporary folder itself as the output path, so opening it as a file has to fail.
  if (c.output == OutputPlace::IsAFolder) output = folder.path().string();
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  // The earlier bytes stand in a file at the output path and have to survive the failed run
  // unchanged.
  if (c.output == OutputPlace::AlreadyThere) writeBytes(output, earlier);
  // The listing is taken after all setup, in.wav included. Any file MAC leaves behind, partial or
  // temporary, shows up as a difference.
  const std::vector<std::string> before = folderEntries(folder.path());

  // inputMissing names a path that was never created; the WAV bytes are still sent on stdin but go
  // unused.
  std::vector<std::string> args = {kMac, c.inputMissing ? folder.file("absent.wav") : "-", output};
  args.insert(args.end(), c.trailingArgs.begin(), c.trailingArgs.end());
  const ProcessResult result = run(args, asText(readBytes(wav)));

  EXPECT_NE(result.exitCode, 0);
  // rfind with position 0 only matches at the start, so this checks that stderr begins with "MAC:
  // ".
  EXPECT_EQ(result.err.rfind("MAC: ", 0), 0u) << result.err;
  // Exactly one newline, and as the last character, means stderr holds exactly one line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_EQ(folderEntries(folder.path()), before);
  if (c.output == OutputPlace::AlreadyThere) {
    EXPECT_EQ(readBytes(output), earlier);
  }
}

// One case a line, as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Inputs, Failures,
    testing::Values(
        FailureCase{"NotAWav", [] { return std::vector<uint8_t>(200, 'x'); }},
        FailureCase{"FloatSamples", [] { return musicWav(with([](WavLayout& l) { l.formatTag = 3; l.headerBits = 32; })); }},
        FailureCase{"ThirtyTwoBitIntegers", [] { return musicWav(with([](WavLayout& l) { l.headerBits = 32; })); }},
        FailureCase{"ThreeChannels", [] { return musicWav(with([](WavLayout& l) { l.headerChannels = 3; })); }},
        FailureCase{"RateTooLow", [] { return musicWav(with([](WavLayout& l) { l.headerRate = 4000; })); }},
        FailureCase{"RateTooHigh", [] { return musicWav(with([](WavLayout& l) { l.headerRate = 384000; })); }},
        FailureCase{"HeaderCutShort", [] { return firstBytes(musicWav({}), 30); }},
        FailureCase{"NoDataChunk", [] { return firstBytes(musicWav({}), 36); }},
        FailureCase{"NoSamples", [] { return firstBytes(musicWav(streamed(0)), 44); }},
        FailureCase{"ExistingOutputKept", [] { return std::vector<uint8_t>(64, 0); }, {"-c2000"}, OutputPlace::AlreadyThere},
        FailureCase{"LevelNotAThousand", [] { return musicWav({}); }, {"-c2500"}},
        FailureCase{"LevelTooHigh", [] { return musicWav({}); }, {"-c6000"}},
        FailureCase{"LevelMissing", [] { return musicWav({}); }, {}},
        FailureCase{"ExtraArgument", [] { return musicWav({}); }, {"-c2000", "-v"}},
        FailureCase{"OutputFolderMissing", [] { return musicWav({}); }, {"-c2000"}, OutputPlace::InMissingFolder},
        FailureCase{"OutputIsAFolder", [] { return musicWav({}); }, {"-c2000"}, OutputPlace::IsAFolder},
        FailureCase{"InputFileMissing", [] { return musicWav({}); }, {"-c2000"}, OutputPlace::Fresh, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace sondrel::test
