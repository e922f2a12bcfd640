// The formats a conversion can write, numbered as the "Convert to" commands
// and the default-format list count them (WAV is 1).
#pragma once

#include <optional>

namespace sondrel::convert {

enum class OutputFormat { Wav = 1, Mp3, Wma, Ogg, Ape, Flac, WavPack, Mpc, Aac };

// The format of command number 1..9; nothing outside that range.
inline std::optional<OutputFormat> outputFormatNumbered(int number) {
  if (number < 1 || number > 9) return std::nullopt;
  return static_cast<OutputFormat>(number);
}

inline int formatNumber(OutputFormat format) { return static_cast<int>(format); }

}  // namespace sondrel::convert
