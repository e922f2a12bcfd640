/*
 * Builds each encoder's command line as text: the program path under the folder's bin/, switches
 * chosen from the typed options, then the input "-" and the quoted output name in the order that
 * program expects. commandLineFor picks the builder for whichever options the variant holds, and
 * gives empty text for WAV and WMA. quotientText turns values kept in hundredths or tenths into
 * the decimal text the switches take.
 */
#include "convert/command_lines.h"

#include <type_traits>

namespace sondrel::convert {
namespace {

// The program's path; quoted when it holds a blank, so the line still splits
// into the right arguments.
std::string program(const std::string& folder, const char* name) {
  // The folder is expected to end in "/", so "/opt/x/" gives "/opt/x/bin/lame". A path holding a
  // space is wrapped in quotes.
  const std::string path = folder + "bin/" + name;
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string quoted(const std::string& out) { return "\"" + out + "\""; }

}  // namespace

std::string quotientText(int value, int divisor) {
  const bool negative = value < 0;
  // The value is widened before it is negated, so the magnitude of the smallest int still fits.
  // The sign is put back at the end.
  const long long magnitude = negative ? -static_cast<long long>(value) : value;
  std::string text = std::to_string(magnitude / divisor);
  long long rest = magnitude % divisor;
  if (rest) {
    text += '.';
    // Digits are made one place at a time, from divisor/10 downward, stopping once the rest is
    // zero, so trailing zeros never appear. 305/100 gives 3 with rest 5, then digits 0 and 5,
    // "3.05". -50/100 gives "0" with rest 50, then digit 5, "-0.5". Callers here pass 100 or 10.
    for (int d = divisor / 10; d > 0 && rest; d /= 10) {
      text += static_cast<char>('0' + rest / d);
      rest %= d;
    }
  }
  return negative ? "-" + text : text;
}

std::string commandLine(const LameOptions& o, const std::string& folder, const std::string& out) {
  std::string line = program(folder, "lame");
  static constexpr const char* kPresets[] = {" --preset medium",  " --preset standard",     " --preset fast standard",
                                             " --preset extreme", " --preset fast extreme", " --preset insane"};
  // An index outside the six presets adds no switch.
  if (o.preset >= 0 && o.preset < 6) line += kPresets[o.preset];
  // A rate list with no selection gives no rate switch: the encoder's own
  // choice is better than a meaningless number.
  if (o.cbrKbps) line += " -b " + std::to_string(*o.cbrKbps);
  if (o.minKbps) line += " -b " + std::to_string(*o.minKbps);
  static constexpr const char* kModes[] = {"", " -m s", " -m j", " -m f", " -m m"};
  if (o.channelMode > 0 && o.channelMode < 5) line += kModes[o.channelMode];
  if (o.crc) line += " -p";
  if (o.copyright) line += " -o";
  if (o.nonOriginal) line += " -c";
  if (o.vbr) {
    // An average rate, when set, replaces the -V quality.
    if (o.abrKbps) line += " --abr " + std::to_string(*o.abrKbps);
    else line += " -V " + std::to_string(o.vbrQuality);
    if (o.maxKbps) line += " -B " + std::to_string(*o.maxKbps);
  }
  return line + " - " + quoted(out);
}

std::string commandLine(const OggOptions& o, const std::string& folder, const std::string& out) {
  std::string line = program(folder, "oggenc2");
  if (o.quality) line += *o.quality < 0 ? " --quality" + quotientText(*o.quality, 100) : " -q " + quotientText(*o.quality, 100);
  if (o.average) {
    line += " -b " + std::to_string(o.nominalKbps);
    // A zero minimum or maximum, which readOgg leaves for an unselected list, adds no switch.
    if (o.minKbps > 0) line += " -m " + std::to_string(o.minKbps);
    if (o.maxKbps > 0) line += " -M " + std::to_string(o.maxKbps);
  }
  return line + " - -o" + quoted(out);
}

std::string commandLine(const WavPackOptions& o, const std::string& folder, const std::string& out) {
  std::string line = program(folder, "wavpack");
  if (o.jointStereo > 0) line += " -j" + std::to_string(o.jointStereo);
  if (o.mode == 1) line += " -f";
  if (o.mode == 2) line += " -h";
  // Bits are kept in tenths, so 35 gives -b3.5. They take priority over a kbps figure.
  if (o.hybridBitsTenths) line += " -b" + quotientText(*o.hybridBitsTenths, 10);
  else if (o.hybridKbps) line += " -b" + std::to_string(*o.hybridKbps);
  return line + " -i - " + quoted(out);
}

std::string commandLine(const MpcOptions& o, const std::string& folder, const std::string& out) {
  std::string line = program(folder, "mppenc") + " --silent --overwrite";
  static constexpr const char* kPresets[] = {" --telephone", " --thumb",  " --radio",    " --standard",
                                             " --xtreme",    " --insane", " --braindead"};
  // A preset in 0..6 wins. Only otherwise is the quality slider used, in hundredths, so 450 gives
  // 4.5.
  if (o.preset >= 0 && o.preset < 7) line += kPresets[o.preset];
  else if (o.quality) line += " --quality " + quotientText(*o.quality, 100);
  static constexpr const char* kModes[] = {" --ms 0", " --ms 1", " --ms 2", " --ms 3", " --ms 10",
                                           "",        " --ms 12", " --ms 13", " --ms 15"};
  // Index 5 adds no switch; the other indices map to fixed --ms values.
  if (o.msMode >= 0 && o.msMode < 9) line += kModes[o.msMode];
  return line + " - " + quoted(out);
}

std::string commandLine(const AacOptions& o, const std::string& folder, const std::string& out) {
  std::string line = program(folder, "FAAC");
  // Only a positive version is passed, which readAac sets for the first container only.
  if (o.mpegVersion > 0) line += " --mpeg-vers " + std::to_string(o.mpegVersion);
  if (o.quality) line += " -q <" + std::to_string(*o.quality) + ">";
  else if (o.averageKbps) line += " -b <" + std::to_string(*o.averageKbps) + ">";
  if (o.bandwidth) line += " -c <" + std::to_string(*o.bandwidth) + ">";
  return line + " -o " + quoted(out) + " -";
}

std::string commandLine(const ApeOptions& o, const std::string& folder, const std::string& out) {
  return program(folder, "MAC") + " - " + quoted(out) + " -c" + std::to_string(o.level);
}

std::string commandLine(const FlacOptions& o, const std::string& folder, const std::string& out) {
  return program(folder, "flac") + " -f --compression-level-" + std::to_string(o.level) + " -o " + quoted(out) +
         " -";
}

std::string commandLine(const OpusOptions& o, const std::string& folder, const std::string& out) {
  static constexpr const char* kModes[] = {" --vbr", " --cvbr", " --hard-cbr"};
  // The mode's enum value indexes the three rate-control switches directly.
  return program(folder, "opusenc") + " --quiet --bitrate " + std::to_string(o.kbps) + kModes[static_cast<int>(o.mode)] +
         " --comp " + std::to_string(o.complexity) + " - " + quoted(out);
}

std::string commandLineFor(const EncoderOptions& options, const std::string& folder, const std::string& out) {
  return std::visit(
      [&](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        // WAV and WMA outputs are written without an external program, so their line is empty.
        if constexpr (std::is_same_v<T, WavOptions> || std::is_same_v<T, WmaOptions>) return {};
        else return commandLine(o, folder, out);
      },
      options);
}

}  // namespace sondrel::convert
