// The formats a conversion can write, numbered as the "Convert to" commands
// count them (WAV is 1), with what every part of the program calls each: one
// row per format, so that a new format is one more row.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sondrel::convert {

// Opus, the tenth, came after the nine the program started with; the default
// format list holds it after "Cue", so that stored choices keep their meaning.
enum class OutputFormat { Wav = 1, Mp3, Wma, Ogg, Ape, Flac, WavPack, Mpc, Aac, Opus };

inline constexpr int kFormatCount = 10;

struct FormatNames {
  OutputFormat format;
  std::string_view cliName;      // `sondrel-cli convert --to NAME`
  std::string_view encoderName;  // "Couldn't use" + this + " Encoder"
  std::string_view batchKind;    // "Convert Audio Files to " + this + " Files", a batch
  std::string_view partKind;     // the same for a cut selection
  // The options page's controls start with it: "mp3samplecom", "wpbitcom".
  std::string_view pagePrefix;
};

inline constexpr std::array<FormatNames, kFormatCount> kFormatNames{{
    {OutputFormat::Wav, "wav", "WAVE", "WAV", "WAV", "wav"},
    {OutputFormat::Mp3, "mp3", "MP3", "MP3", "MP3", "mp3"},
    {OutputFormat::Wma, "wma", "WMA", "WMA", "WMA", "wma"},
    {OutputFormat::Ogg, "ogg", "OGG", "OGG", "OGG", "ogg"},
    {OutputFormat::Ape, "ape", "", "APE", "APE", "ape"},
    {OutputFormat::Flac, "flac", "FLAC", "FLAC", "FLAC", "flac"},
    {OutputFormat::WavPack, "wavpack", "WavPack", "WavPack", "WavPack", "wp"},
    {OutputFormat::Mpc, "mpc", "MPC", "MPC", "MPC", "mpc"},
    {OutputFormat::Aac, "aac", "AAC/MP4", "AAC/MP4/M4A/M4B", "AAC/MP4", "aac"},
    {OutputFormat::Opus, "opus", "OPUS", "OPUS", "OPUS", "opus"},
}};

inline int formatNumber(OutputFormat format) { return static_cast<int>(format); }

inline const FormatNames& namesOf(OutputFormat format) {
  return kFormatNames[static_cast<size_t>(formatNumber(format) - 1)];
}

// The format of command number 1..10; nothing outside that range.
inline std::optional<OutputFormat> outputFormatNumbered(int number) {
  if (number < 1 || number > kFormatCount) return std::nullopt;
  return static_cast<OutputFormat>(number);
}

// The default-format list (`cdefaultformatcom`): the nine formats, "Cue",
// then Opus. Nothing for "Cue" and for an index outside the list.
inline std::optional<OutputFormat> defaultFormatAt(int index) {
  if (index >= 0 && index < 9) return static_cast<OutputFormat>(index + 1);
  if (index == 10) return OutputFormat::Opus;
  return std::nullopt;
}
inline constexpr int kDefaultFormatCueIndex = 9;

// The format `sondrel-cli` names `name`.
inline std::optional<OutputFormat> formatNamed(std::string_view name) {
  for (const FormatNames& f : kFormatNames)
    if (f.cliName == name) return f.format;
  return std::nullopt;
}

}  // namespace sondrel::convert
