// A stream's rate, channels, resolution and exact length, read from the file's
// own header instead of a decoder's open. Adding a library of files to the
// list needs these four values for each file, and a few reads of the header
// cost a hundredth of what opening the file with FFmpeg does.
//
// Each reader answers only for files whose header it can vouch for: the values
// must be the very ones the decoder's open reports (the list shows them, the
// converter's progress and a cue sheet's last track use them). Anything it
// does not know for certain (an odd layout, a header that disagrees with the
// stream, a file cut short, a tag it cannot place) gives no answer, and the
// caller opens the file with its decoder as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sondrel::formats {

class InputFile;

struct StreamFacts {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bits = 0;    // 0 for lossy and floating-point audio, as the decoder says
  int64_t frames = 0;  // sample frames the decoder's open counts
};

// Which containers a caller accepts: a FLAC row is opened by the FLAC decoder
// alone; a plain row by whatever FFmpeg recognises in the file's content.
enum class FactsScope { FlacOnly, AnyContainer };

// The facts of the file at `path`, recognised by its content; empty when no
// reader can vouch for them.
std::optional<StreamFacts> readStreamFacts(const std::string& path, FactsScope scope);

// The readers, each for a file whose first bytes show its container.
std::optional<StreamFacts> wavStreamFacts(InputFile& file);
std::optional<StreamFacts> flacStreamFacts(InputFile& file);
std::optional<StreamFacts> mpegStreamFacts(InputFile& file);
std::optional<StreamFacts> vorbisStreamFacts(InputFile& file);

}  // namespace sondrel::formats
