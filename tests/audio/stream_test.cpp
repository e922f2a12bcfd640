// Streams: sample layouts, byte and second conversion, processors called in
// place, syncs that fire inside the read that reaches them, and the limits of
// a cue-track row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/sample_format.h"
#include "shell/decoders.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::shell;
using sondrel::test::fixture;

namespace {

TEST(Stream, SixteenBitReadIsTheFilesOwnSamples) {
  audio::Engine engine;
  auto s = createStream(engine, kDecoderFLAC, fixture("lossless.flac"), OpenPurpose::Playback);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->format(), audio::SampleFormat::S16);
  std::vector<uint8_t> all;
  std::vector<uint8_t> block(19200);
  while (size_t got = s->read(block.data(), block.size())) all.insert(all.end(), block.begin(), block.begin() + got);
  EXPECT_EQ(all, test::ffmpegDecode(fixture("lossless.flac"), "s16le"));
  EXPECT_TRUE(s->ended());
}

// Integer material of up to 16 bits reaches a 16-bit stream as the decoder's
// own integers, from the start and after a seek to any frame; deeper material
// is rounded from float as before, never cut off at 16 bits.
TEST(Stream, SixteenBitLayoutTakesTheDecodersIntegers) {
  audio::Engine engine;
  for (const char* name : {"s16_44100_2.wav", "lossless.flac", "pack.wv", "truaudio.tta", "alac.m4a", "u8_8000_1.wav",
                           "s24_48000_2.wav"}) {
    SCOPED_TRACE(name);
    auto s = createStream(engine, kDecoderPlain, fixture(name), OpenPurpose::IntegerConversion);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->format(), audio::SampleFormat::S16);
    auto readFrom = [&](int64_t frame) {
      EXPECT_TRUE(s->setPosition(frame * s->blockAlign()));
      std::vector<uint8_t> all, block(19200);
      while (size_t got = s->read(block.data(), block.size()))
        all.insert(all.end(), block.begin(), block.begin() + got);
      return all;
    };
    std::vector<uint8_t> expected;
    if (std::string(name) == "s24_48000_2.wav") {
      // The float samples, rounded to the nearest 16-bit value.
      const auto f = test::ffmpegDecode(fixture(name), "f32le");
      expected.resize(f.size() / 2);
      audio::convertFromFloat(reinterpret_cast<const float*>(f.data()), f.size() / 4, audio::SampleFormat::S16,
                              expected.data());
    } else {
      expected = test::ffmpegDecode(fixture(name), "s16le");
    }
    EXPECT_TRUE(readFrom(0) == expected);
    const int64_t middle = s->length() / s->blockAlign() / 2 + 7;
    const auto tail = readFrom(middle);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + middle * s->blockAlign(), expected.end()));
    EXPECT_EQ(tail.size(), expected.size() - static_cast<size_t>(middle * s->blockAlign()));
  }
}

TEST(Stream, BytesAndSeconds) {
  audio::Engine engine;
  auto s = createStream(engine, kDecoderPlain, fixture("s16_44100_2.wav"), OpenPurpose::Conversion);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->blockAlign(), 8);
  EXPECT_EQ(s->length(), 3 * 44100 * 8);
  EXPECT_EQ(s->secondsToBytes(120.0), 120LL * 44100 * 8);
  EXPECT_EQ(s->secondsToBytes(0.5), 22050 * 8);
  EXPECT_DOUBLE_EQ(s->bytesToSeconds(44100 * 8), 1.0);
  EXPECT_DOUBLE_EQ(s->bytesToSeconds(44100 * 8 + 7), 1.0);  // a partial frame counts for nothing
}

TEST(Stream, ProcessorsWorkInPlaceAndEndSyncFires) {
  audio::Engine engine;
  auto s = createStream(engine, kDecoderPlain, fixture("s16_44100_2.wav"), OpenPurpose::Conversion);
  ASSERT_TRUE(s);
  size_t seen = 0;
  const int halve = s->addProcessor([&](void* data, size_t bytes) {
    auto* f = static_cast<float*>(data);
    for (size_t i = 0; i < bytes / 4; ++i) f[i] = 0.0f;
    seen += bytes;
  });
  int ends = 0;
  s->addSync(audio::SyncKind::End, 0, [&] { ++ends; });
  std::vector<float> block(4800);
  size_t total = 0;
  while (size_t got = s->read(block.data(), block.size() * 4)) {
    for (size_t i = 0; i < got / 4; ++i) ASSERT_EQ(block[i], 0.0f);
    total += got;
  }
  EXPECT_EQ(seen, total);
  EXPECT_EQ(static_cast<int64_t>(total), s->length());
  EXPECT_EQ(ends, 1);
  s->removeProcessor(halve);
  ASSERT_TRUE(s->setPosition(0));
  ASSERT_GT(s->read(block.data(), block.size() * 4), 0u);
  EXPECT_NE(block[100], 0.0f);
}

// A cue-track row decodes only its stretch: it starts at the byte of its start
// and its end sync fires exactly at start + length, in float and in 16 bits.
TEST(Stream, CueTrackLimits) {
  audio::Engine engine;
  TAudioItem item;
  item.rowKind = RowKind::CueTrack;
  item.decoder = kDecoderFLAC;
  item.fileName = fixture("sweep20.flac");
  item.trackStart = 12;
  item.trackLength = 5;
  const auto reference = test::ffmpegDecode(item.fileName, "s16le");
  for (auto purpose : {OpenPurpose::Conversion, OpenPurpose::PeakScan}) {
    TrackLimits limits;
    auto s = openRowStream(engine, item, purpose, &limits);
    ASSERT_TRUE(s);
    EXPECT_EQ(limits.start, s->secondsToBytes(12));
    EXPECT_EQ(limits.end, s->secondsToBytes(17));
    EXPECT_EQ(s->position(), limits.start);
    bool endReached = false;
    s->addSync(audio::SyncKind::Position, limits.end, [&] { endReached = true; });
    std::vector<uint8_t> got;
    std::vector<uint8_t> block(19200);
    while (!endReached) {
      size_t n = s->read(block.data(), block.size());
      ASSERT_GT(n, 0u);
      got.insert(got.end(), block.begin(), block.begin() + n);
    }
    ASSERT_EQ(static_cast<int64_t>(got.size()), limits.end - limits.start);
    if (purpose == OpenPurpose::PeakScan) {
      const size_t from = 12 * 44100 * 4;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + from));
    }
  }
}

// A cue track cut at frame-exact index times: each boundary is the same
// sample for the track that ends and the one that starts there, and the last
// track runs to the true end of the file, past its last whole second.
TEST(Stream, CueTrackLimitsAtExactIndexTimes) {
  audio::Engine engine;
  TAudioItem item;
  item.rowKind = RowKind::CueTrack;
  item.decoder = kDecoderFLAC;
  item.fileName = fixture("sweep20.flac");
  item.trackStart = 12;  // the whole seconds of 00:12:37, kept for the row's texts
  item.trackLength = 5;
  item.cueStartFrame = 12 * 75 + 37;
  item.cueEndFrame = 17 * 75 + 1;
  auto s = openRowStream(engine, item, OpenPurpose::Conversion);
  ASSERT_TRUE(s);
  TrackLimits limits = applyTrackLimits(*s, item);
  const int64_t frame = s->blockAlign();
  EXPECT_EQ(limits.start, (12 * 44100 + 37 * 588) * frame);
  EXPECT_EQ(limits.end, (17 * 44100 + 588) * frame);
  EXPECT_EQ(s->position(), limits.start);
  item.cueEndFrame = -1;
  limits = applyTrackLimits(*s, item);
  EXPECT_EQ(limits.end, s->length());
}

// A decode error ends the stream like its end would, but the stream says it
// failed and why; a sound file never does.
TEST(Stream, DecodeErrorsAreReportedNotTakenForTheEnd) {
  audio::Engine engine;
  for (const auto& [name, fails] : std::vector<std::pair<std::string, bool>>{
           {"unknown_mask.wv", true}, {"truncated.m4a", true}, {"pack.wv", false}, {"aac.m4a", false}}) {
    SCOPED_TRACE(name);
    auto s = createStream(engine, kDecoderPlain, fixture(name), OpenPurpose::Conversion);
    ASSERT_TRUE(s);
    std::vector<uint8_t> block(19200);
    while (s->read(block.data(), block.size()) > 0) {
    }
    EXPECT_TRUE(s->ended());
    EXPECT_EQ(s->failed(), fails);
    EXPECT_EQ(s->errorText().empty(), !fails) << s->errorText();
  }
}

TEST(Stream, LevelsReportPeaksPerChannel) {
  audio::Engine engine;
  auto s = createStream(engine, kDecoderPlain, fixture("s16_44100_2.wav"), OpenPurpose::PeakScan);
  ASSERT_TRUE(s);
  auto levels = s->readLevels(0.1);
  ASSERT_EQ(levels.size(), 2u);
  const auto pcm = test::ffmpegDecode(fixture("s16_44100_2.wav"), "s16le");
  float expected[2] = {0, 0};
  for (size_t i = 0; i < 4410 * 2; ++i) {
    const int16_t v = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
    expected[i % 2] = std::max(expected[i % 2], std::abs(v / 32768.0f));
  }
  EXPECT_FLOAT_EQ(levels[0], expected[0]);
  EXPECT_FLOAT_EQ(levels[1], expected[1]);
}

}  // namespace
