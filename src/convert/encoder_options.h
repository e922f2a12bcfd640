// What each encoder is asked to do, as typed values: filled from the settings
// once per file (conversion_options.h), and turned into a command line or a
// writer without looking at the settings again.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "convert/output_format.h"

namespace sondrel::convert {

// The PCM layout an output format receives.
struct OutputLayout {
  int rate = 44100;
  int bits = 16;
  int channels = 2;
};

struct WavOptions {};

struct LameOptions {
  int preset = -1;  // index of medium, standard, fast standard, extreme, fast extreme, insane; -1 none
  std::optional<int> cbrKbps;  // constant bit rate
  bool vbr = false;
  std::optional<int> minKbps, maxKbps;  // VBR limits
  std::optional<int> abrKbps;           // VBR as an average bit rate instead of a quality
  int vbrQuality = 0;                   // -V 0..9
  int channelMode = 0;                  // 0 as the encoder likes, stereo, joint, forced joint, mono
  bool crc = false, copyright = false, nonOriginal = false;
};

struct WmaOptions {
  bool vbr = false;
  // Bits per second, or the quality level with vbr; nothing when the page
  // offers no value for its settings.
  std::optional<int> rate;
};

struct OggOptions {
  std::optional<int> quality;  // hundredths, -100..1000
  bool average = false;        // managed bit rate
  int nominalKbps = 0;
  int minKbps = 0, maxKbps = 0;  // 0: no limit
};

struct ApeOptions {
  int level = 3000;  // 1000 (fast) .. 5000 (insane)
};

struct FlacOptions {
  int level = 2;  // --compression-level-N
};

struct WavPackOptions {
  int jointStereo = 1;  // -jN; 0 leaves the switch out
  int mode = 0;         // 0 default, 1 fast, 2 high
  // Hybrid (lossy) mode: bits per sample in tenths, or kbps.
  std::optional<int> hybridBitsTenths, hybridKbps;
};

struct MpcOptions {
  int preset = -1;  // telephone .. braindead; -1 none
  std::optional<int> quality;  // hundredths, without a preset
  int msMode = -1;  // list index of the mid/side mode, -1 none
};

struct AacOptions {
  int container = 0;   // .aac (ADTS), .mp4, .m4a, .m4b
  int mpegVersion = 0;  // 0 as the encoder likes, 2 or 4 (ADTS only)
  std::optional<int> quality, averageKbps, bandwidth;
};

struct OpusOptions {
  int kbps = 128;  // 6..512
  enum class Mode { Vbr, ConstrainedVbr, Cbr } mode = Mode::Vbr;
  int complexity = 10;  // 0 (fastest) .. 10 (best)
};

using EncoderOptions = std::variant<WavOptions, LameOptions, WmaOptions, OggOptions, ApeOptions, FlacOptions,
                                    WavPackOptions, MpcOptions, AacOptions, OpusOptions>;

// Everything a conversion to one format needs to know.
struct ConversionOptions {
  OutputFormat format = OutputFormat::Wav;
  OutputLayout layout;
  EncoderOptions encoder;
  std::string extension;  // ".mp3"; empty when the container choice has none
  // The output is decoded back and compared with what the encoder was fed:
  // asked for, and a lossless output.
  bool verify = false;
  // The source's cover goes along (its longer side at most this many pixels;
  // 0 keeps it as it is), and the loudness of what is fed is measured.
  bool coverArt = false;
  int coverMaxSide = 0;
  bool replayGain = false;
};

}  // namespace sondrel::convert
