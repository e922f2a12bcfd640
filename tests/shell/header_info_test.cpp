// The header readers against the decoder's information open: for every
// fixture (and every audio file under the folders SONDREL_MORE_AUDIO names,
// colon-separated), the values read from the header must be the decoder's to
// the last bit, or there must be none and the decoder decides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "shell/decoders.h"
#include "shell/extensions.h"
#include "shell/list_texts.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::shell;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && isDroppable(it->path().filename().string())) files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> filesToCompare() {
  std::vector<std::string> files = filesUnder(test::buildDir() / "fixtures");
  if (const char* more = std::getenv("SONDREL_MORE_AUDIO")) {
    std::stringstream folders(more);
    for (std::string folder; std::getline(folders, folder, ':');)
      if (!folder.empty())
        for (auto& f : filesUnder(folder)) files.push_back(std::move(f));
  }
  return files;
}

std::string describe(const StreamInfo& i) {
  char text[160];
  std::snprintf(text, sizeof text, "decoder %d, %d Hz, %d ch, %d bit, %.17g s", i.decoder, i.sampleRate, i.channels,
                i.bitsPerSample, i.duration);
  return text;
}

}  // namespace

TEST(HeaderInfo, EveryValueIsTheDecodersOrTheDecoderDecides) {
  audio::Engine engine;
  std::set<std::string> answered;
  for (const std::string& path : filesToCompare()) {
    const std::string ext = extensionOf(path);
    const auto header = headerStreamInfo(ext, path);
    if (!header) continue;
    answered.insert(fileNameOf(path));
    const auto decoder = readStreamInfo(engine, ext, path);
    ASSERT_TRUE(decoder.has_value()) << path << ": the header answers " << describe(*header)
                                     << " for a file the decoder refuses";
    EXPECT_EQ(describe(*header), describe(*decoder)) << path;
    // Bit for bit, not just as printed.
    EXPECT_EQ(std::memcmp(&header->duration, &decoder->duration, sizeof(double)), 0) << path;
    EXPECT_EQ(lengthText(header->duration), lengthText(decoder->duration)) << path;
    EXPECT_EQ(informationText(header->sampleRate, header->channels, header->bitsPerSample),
              informationText(decoder->sampleRate, decoder->channels, decoder->bitsPerSample))
        << path;
  }
  // The readers answer for the common files, so the comparison above means something...
  for (const char* name : {"lossless.flac", "hires.flac", "sweep20.flac", "image612.flac", "s16_44100_2.wav",
                           "s24_48000_2.wav", "u8_8000_1.wav", "f32_44100_2.wav", "s32.wav", "bytes1000.wav",
                           "sweep20.wav", "cbr.mp3", "vbr.mp3", "sweep20.mp3", "mpeg25.mp3", "vorbis.ogg",
                           "sweep20.ogg"})
    EXPECT_TRUE(answered.count(name)) << name << " is left to the decoder";
  // ...and leave to the decoder what only it can tell: no stated size, a
  // file cut short, 32-bit FLAC, an MP3 without a Xing frame, other codecs.
  for (const char* name : {"piped.wav", "zero_sizes.wav", "truncated.flac", "s32.flac", "noxing.mp3",
                           "sweep20_noxing.mp3", "random.mp3", "empty.mp3", "opus.opus", "ogg_flac.oga"})
    EXPECT_FALSE(answered.count(name)) << name << " is answered from its header";
}
