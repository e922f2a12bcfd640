/*
 * Turns the settings pages into a ConversionOptions for one output format. readLayout carries the
 * previous layout forward for any list left unselected. A per-format reader maps ticks, lists and
 * sliders into that encoder's option struct, and the extension, verify, cover and gain flags are
 * added on top. Optional fields stay empty while their box is unticked, and the command-line
 * builders then leave the switch out. isLossless decides whether verification applies, and
 * unusableSettingsNotice explains a WMA setup that yields no bitrate.
 */
#include "convert/conversion_options.h"

#include <string>

#include "convert/naming.h"
#include "settings/settings_model.h"

namespace sondrel::convert {
namespace {

// Gives the slider's value only while its box is ticked; an empty result means the option is off.
std::optional<int> sliderIf(const settings::SettingsModel& s, const char* box, const char* slider) {
  if (!s.check(box)) return std::nullopt;
  return s.slider(slider);
}

OutputLayout readLayout(const settings::SettingsModel& s, OutputFormat format, OutputLayout layout) {
  const std::string prefix(namesOf(format).pagePrefix);
  // An unselected list gives no value, so rate and bits stay as they were in `previous`.
  layout.rate = s.selectedValue(prefix + "samplecom").value_or(layout.rate);
  layout.bits = s.selectedValue(prefix + "bitcom").value_or(layout.bits);
  const int ch = s.list(prefix + "channelcom");
  // A negative index means no channel selection, so the previous channel count stays.
  if (ch < 0) return layout;
  // The MP3 page lists channel modes (mono last), the WavPack page its joint
  // stereo choices (mono first); the others list mono and stereo.
  if (format == OutputFormat::Mp3) layout.channels = ch == 4 ? 1 : 2;
  else if (format == OutputFormat::WavPack) layout.channels = ch == 0 ? 1 : 2;
  else layout.channels = ch + 1;
  return layout;
}

LameOptions readLame(const settings::SettingsModel& s) {
  LameOptions o;
  if (s.check("cmp3preset")) o.preset = s.list("mp3presetcom");
  if (s.check("cmp3cbr")) o.cbrKbps = s.selectedValue("mp3cbrbitratecom");
  o.vbr = s.check("cmp3vbr");
  if (o.vbr) {
    o.minKbps = s.selectedValue("mp3minbitratecom");
    o.maxKbps = s.selectedValue("mp3maxbitratecom");
    if (s.check("cmp3abr")) o.abrKbps = s.number("emp3abr");
    // Clamped, so a negative list index still yields quality 0.
    o.vbrQuality = std::max(0, s.list("mp3qualitycom"));
  }
  o.channelMode = s.list("mp3channelcom");
  o.crc = s.check("cmp3crc");
  o.copyright = s.check("cmp3copy");
  o.nonOriginal = s.check("cmp3non");
  return o;
}

WmaOptions readWma(const settings::SettingsModel& s) {
  WmaOptions o;
  o.vbr = s.check("cwmavbr");
  // In VBR mode the rate comes from the quality list, otherwise from the bitrate list. An empty
  // result is what unusableSettingsNotice reports.
  o.rate = s.selectedValue(o.vbr ? "wmaqualitycom" : "wmacbrbitratecom");
  return o;
}

OggOptions readOgg(const settings::SettingsModel& s) {
  OggOptions o;
  o.quality = sliderIf(s, "coggquality", "baroggquality");
  o.average = s.check("coggaverage");
  if (o.average) {
    // Unselected lists give 0; a zero minimum or maximum is then left off the command line.
    o.nominalKbps = s.selectedValue("oggnorbitratecom").value_or(0);
    o.minKbps = s.selectedValue("oggminbitratecom").value_or(0);
    o.maxKbps = s.selectedValue("oggmaxbitratecom").value_or(0);
  }
  return o;
}

WavPackOptions readWavPack(const settings::SettingsModel& s) {
  WavPackOptions o;
  o.jointStereo = s.list("wpchannelcom");
  o.mode = s.list("wpqualitycom");
  if (s.check("cwpcompress")) {
    // Read only while compression is ticked. A bits value wins over kbps, and either one makes
    // isLossless report false.
    if (s.check("cwpbs")) o.hybridBitsTenths = s.slider("barwpbs");
    else if (s.check("cwpks")) o.hybridKbps = s.slider("barwpks");
  }
  return o;
}

MpcOptions readMpc(const settings::SettingsModel& s) {
  MpcOptions o;
  if (s.check("cmpcpreset")) o.preset = s.list("mpcpresetcom");
  else o.quality = sliderIf(s, "cmpccustomset", "barmpcquality");
  o.msMode = s.list("mpccmodecom");
  return o;
}

AacOptions readAac(const settings::SettingsModel& s) {
  AacOptions o;
  o.container = s.list("aacformatcom");
  // The MPEG version is a property of ADTS streams only.
  const int mpeg = s.list("aacmpegcom");
  // List index 1 gives MPEG version 2 and index 2 gives 4. Index 0, or any container other than 0,
  // sets none.
  if (o.container == 0 && mpeg > 0) o.mpegVersion = 2 * mpeg;
  o.quality = sliderIf(s, "caacvbr", "baraacquality");
  // The average bitrate is read only when no quality is set, so at most one of the two is filled.
  if (!o.quality) o.averageKbps = sliderIf(s, "caacabr", "baraacabr");
  o.bandwidth = sliderIf(s, "caacbandwith", "baraacbandwith");
  return o;
}

OpusOptions readOpus(const settings::SettingsModel& s) {
  OpusOptions o;
  o.kbps = s.slider("baropusbitrate");
  if (s.check("copuscvbr")) o.mode = OpusOptions::Mode::ConstrainedVbr;
  // Checked after constrained VBR, so CBR wins when both boxes are ticked.
  if (s.check("copuscbr")) o.mode = OpusOptions::Mode::Cbr;
  o.complexity = s.slider("baropuscomplexity");
  return o;
}

EncoderOptions readEncoder(const settings::SettingsModel& s, OutputFormat format) {
  switch (format) {
    case OutputFormat::Wav: return WavOptions{};
    case OutputFormat::Mp3: return readLame(s);
    case OutputFormat::Wma: return readWma(s);
    case OutputFormat::Ogg: return readOgg(s);
    // A list with no selection gives level 0, which the encoder refuses.
    case OutputFormat::Ape: return ApeOptions{s.selectedValue("apelevelcom").value_or(0)};
    case OutputFormat::Flac: return FlacOptions{s.selectedValue("flaclevelcom").value_or(-1)};
    case OutputFormat::WavPack: return readWavPack(s);
    case OutputFormat::Mpc: return readMpc(s);
    case OutputFormat::Aac: return readAac(s);
    case OutputFormat::Opus: return readOpus(s);
  }
  return WavOptions{};
}

}  // namespace

ConversionOptions readConversionOptions(const settings::SettingsModel& s, OutputFormat format,
                                        const OutputLayout& previous) {
  ConversionOptions o;
  o.format = format;
  o.layout = readLayout(s, format, previous);
  o.encoder = readEncoder(s, format);
  o.extension = formatExtension(format, s.list("mpcformatcom"), s.list("aacformatcom"));
  // Verification needs a lossless result, so this runs only after format and encoder are set,
  // since isLossless reads both.
  o.verify = s.check("cverify") && isLossless(o);
  o.coverArt = s.check("ccover");
  o.coverMaxSide = s.number("spincoversize");
  o.replayGain = s.check("creplaygain");
  return o;
}

bool isLossless(const ConversionOptions& options) {
  switch (options.format) {
    case OutputFormat::Wav:
    case OutputFormat::Flac:
    case OutputFormat::Ape: return true;
    case OutputFormat::WavPack: {
      const auto* wavPack = std::get_if<WavPackOptions>(&options.encoder);
      // get_if gives null when the encoder is not WavPack's. Hybrid bits or kbps make the output
      // lossy.
      return wavPack && !wavPack->hybridBitsTenths && !wavPack->hybridKbps;
    }
    default: return false;
  }
}

std::string unusableSettingsNotice(const ConversionOptions& options, const settings::SettingsModel& s) {
  const auto* wma = std::get_if<WmaOptions>(&options.encoder);
  if (!wma || wma->rate) return {};
  // The WMA lists are empty exactly when the encoder cannot work; say which
  // choice made them so.
  const std::string where = " on the WMA page of the Options.";
  // Causes are tested in order and the first match is named. For a 96000 Hz stereo CBR setup with
  // codec index 0, the test against 48000 fires.
  if (wma->vbr) return "No Codec on this settings: WMA has no VBR mode here. Tick \"CBR\"" + where;
  if (s.list("wmacodeccom") != 0) return "No Codec on this settings: choose \"WMA Standard\" as \"WMA Codec:\"" + where;
  if (options.layout.rate > 48000)
    return "No Codec on this settings: WMA takes 48000 Hz at most. Choose a lower \"SampleRate:\"" + where;
  if (options.layout.channels > 2) return "No Codec on this settings: WMA takes two channels at most. Choose a \"Channel:\"" + where;
  return "No Codec on this settings: choose a \"BitRate(kbps):\"" + where;
}

}  // namespace sondrel::convert
