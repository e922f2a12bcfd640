/*
 * Builds, once, the table of every setting control the header describes. Small factory functions
 * fill one ControlDef per kind (list, check, slider, number, text) and leave the other fields at
 * their defaults. List items that stand for numbers come from Numbered pairs, whose captions and
 * values stay parallel, so a stored index can be turned into a rate, depth, bit rate or level.
 * buildCatalog appends the controls page by page and ends with the unstored equalizer band
 * sliders. controls() keeps the result in a function-local static, and findControl searches it by
 * name.
 */
#include "settings/catalog.h"

#include <algorithm>
#include <thread>

#include "settings/equalizer_presets.h"

namespace sondrel::settings {
namespace {

using Items = std::vector<std::string>;

// Radio groups.
enum { kNoGroup, kMp3Mode, kWmaMode, kOggMode, kWavPackMode, kMpcMode, kAacMode, kOpusMode };

// Builds a drop-down control whose default is an item index. An empty item list marks the items as
// filled in at run time, so the default index then refers to items this table does not hold, as
// for the skin list and the MP3 and WMA bit rate lists.
ControlDef list(std::string name, int page, std::string section, std::string key, int def, Items items) {
  ControlDef d;
  d.name = std::move(name);
  d.kind = Kind::List;
  d.page = page;
  d.section = std::move(section);
  d.key = std::move(key);
  d.defaultValue = def;
  d.items = std::move(items);
  d.itemsBuiltAtRunTime = d.items.empty();
  return d;
}

// Items that each stand for a number: the caption shows the number and its unit.
struct Numbered {
  // Caption i is the text shown for values[i]; numbered() and operator+ always grow both vectors
  // together.
  Items captions;
  std::vector<int> values;
};

// Each caption is the decimal number followed by the unit exactly as given, with no space added:
// numbered({8000}, "Hz") gives "8000Hz", while depths passes " bit" to get "16 bit".
Numbered numbered(std::initializer_list<int> values, const char* unit) {
  Numbered n;
  for (int v : values) {
    n.captions.push_back(std::to_string(v) + unit);
    n.values.push_back(v);
  }
  return n;
}

// Concatenates two lists with a's items first, building the result in the by-value copy of a;
// rates uses it to append extra rates and oggBitratesOrNone to prepend its "Don't Care" item.
Numbered operator+(Numbered a, const Numbered& b) {
  a.captions.insert(a.captions.end(), b.captions.begin(), b.captions.end());
  a.values.insert(a.values.end(), b.values.begin(), b.values.end());
  return a;
}

// Like list, but also records the number behind each caption in itemValues, so a stored index can
// be mapped back to a number.
ControlDef numberedList(std::string name, int page, std::string section, std::string key, int def, Numbered items) {
  ControlDef d = list(std::move(name), page, std::move(section), std::move(key), def, std::move(items.captions));
  d.itemValues = std::move(items.values);
  return d;
}

// Makes a check box, or a radio button when group is not kNoGroup. The bool default is stored as 1
// or 0 so that every kind keeps its default in defaultValue. In this table each radio group has
// exactly one control whose default is true.
ControlDef check(std::string name, int page, std::string section, std::string key, bool def,
                 std::string caption, int group = kNoGroup) {
  ControlDef d;
  d.name = std::move(name);
  d.kind = Kind::Check;
  d.page = page;
  d.section = std::move(section);
  d.key = std::move(key);
  d.defaultValue = def ? 1 : 0;
  d.caption = std::move(caption);
  d.radioGroup = group;
  return d;
}

// Shared body of slider and number, which differ only in kind; the default is not compared with
// minimum and maximum here.
ControlDef ranged(Kind kind, std::string name, int page, std::string section, std::string key, int def,
                  int minimum, int maximum) {
  ControlDef d;
  d.name = std::move(name);
  d.kind = kind;
  d.page = page;
  d.section = std::move(section);
  d.key = std::move(key);
  d.defaultValue = def;
  d.minimum = minimum;
  d.maximum = maximum;
  return d;
}

ControlDef slider(std::string name, int page, std::string section, std::string key, int def, int minimum,
                  int maximum) {
  return ranged(Kind::Slider, std::move(name), page, std::move(section), std::move(key), def, minimum, maximum);
}

ControlDef number(std::string name, int page, std::string section, std::string key, int def, int minimum,
                  int maximum) {
  return ranged(Kind::Number, std::move(name), page, std::move(section), std::move(key), def, minimum, maximum);
}

// Its default goes to defaultText, not defaultValue; maxLength 0 means no limit, which the cue
// file name relies on.
ControlDef text(std::string name, int page, std::string section, std::string key, std::string def,
                int maxLength = 0) {
  ControlDef d;
  d.name = std::move(name);
  d.kind = Kind::Text;
  d.page = page;
  d.section = std::move(section);
  d.key = std::move(key);
  d.defaultText = std::move(def);
  d.maxLength = maxLength;
  return d;
}

// The rate lists of the format pages share their first seven items; the
// higher rates some pages add are spelt "hz" on most of them.
Numbered rates(std::initializer_list<int> extra = {}, const char* extraUnit = "hz") {
  // Seven base rates captioned "Hz", then the extras with their own unit. rates({96000, 192000},
  // "Hz") gives nine items ending in 96000Hz and 192000Hz, with index 5 being 44100. rates({88200,
  // 96000}) captions its extras "88200hz" and "96000hz".
  return numbered({8000, 11025, 16000, 22050, 32000, 44100, 48000}, "Hz") + numbered(extra, extraUnit);
}

// depths({8, 16}) gives the captions "8 bit" and "16 bit" with the values 8 and 16.
Numbered depths(std::initializer_list<int> bits) { return numbered(bits, " bit"); }

Items monoStereo() { return {"Mono", "Stereo"}; }
// The five level words shared by the Monkey's Audio and FLAC pages.
Items levels() { return {"fast", "normal", "high", "extra_high", "insane"}; }

// Monkey's Audio levels are numbered 1000 to 5000, FLAC's 0 to 4.
Numbered levels(std::initializer_list<int> values) {
  // Pairs the five words with the given numbers in order; both callers pass five values, which
  // keeps captions and values parallel.
  Numbered n{levels(), values};
  return n;
}

Numbered oggBitrates() {
  // Fourteen rates; index 0 is 32 kbps and index 8, the normal-bitrate default, is 128 kbps.
  Numbered n = numbered({32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, " kbps");
  // "160 kpbs" is how the item has always read; stored files and the
  // conversion only depend on its position and number.
  n.captions[9] = "160 kpbs";
  return n;
}

// "Don't Care" stands for no limit.
Numbered oggBitratesOrNone() { return Numbered{{"Don't Care"}, {0}} + oggBitrates(); }

// One item per entry of kEqualizerPresets, in its order, so the list index is also the index into
// that table.
Items presetNames() {
  Items items;
  for (const auto& preset : kEqualizerPresets) items.emplace_back(preset.name);
  return items;
}

int defaultJobs() {
  // hardware_concurrency returns 0 when the count is unknown, which falls back to one job. Larger
  // counts are capped at 64, the spin edit's maximum, so 128 cores give 64.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

// controls() promises settings-file order. A new control therefore goes into its page's block, and
// a new page's block goes after the last stored page and before the band sliders.
std::vector<ControlDef> buildCatalog() {
  std::vector<ControlDef> c;
  // Output
  {
    // The empty default text goes with defaultIsMusicFolder, which marks the music folder as the
    // default instead.
    auto folder = text("efolder", kOutputPage, "output", "outfolder", "", 255);
    folder.defaultIsMusicFolder = true;
    c.push_back(folder);
  }
  // Default 0 keeps the original file names; index 2 is the one that uses the pattern below.
  c.push_back(list("namecom", kOutputPage, "output", "namerule", 0,
                   {"File's original name (not change file name)", "CD track's name (like track1,track2,etc)",
                    "Pattern (by tags, with sub-folders)"}));
  c.push_back(text("epattern", kOutputPage, "output", "pattern", "<artist>/<album>/<track> - <title>", 255));
  c.push_back(check("coverwrite", kOutputPage, "output", "overwrite", true, "Always overwrite file when file exists"));
  c.push_back(check("copen", kOutputPage, "output", "openfloder", true, "Open output folder when converting completed"));
  c.push_back(check("ctag", kOutputPage, "output", "writetag", true, "Write tag Information after connverting completed"));
  c.push_back(check("cverify", kOutputPage, "output", "verify", false, "Verify lossless output"));
  c.push_back(check("ccover", kOutputPage, "output", "coverart", true, "Copy the cover art into outputs"));
  // 0 keeps a cover as it is; otherwise its longer side in pixels at most.
  c.push_back(number("spincoversize", kOutputPage, "output", "coversize", 0, 0, 4096));
  c.push_back(check("creplaygain", kOutputPage, "output", "replaygain", false,
                    "Write ReplayGain (track, and album by folder or cue sheet)"));
  c.push_back(check("cupdate", kOutputPage, "output", "update", false,
                    "Only convert what is new (skip outputs newer than their source)"));
  // Misc
  c.push_back(list("cdefaultformatcom", kMiscPage, "misc", "outformat", 1,
                   {"WAV", "MP3", "WMA", "OGG", "APE", "FLAC", "WAVPACK", "MPC", "AAC/MP4", "Cue", "OPUS"}));
  // Index 0 converts the selected part, 1 what lies outside it.
  c.push_back(list("cpartcom", kMiscPage, "misc", "cutaction", 0, {"Convert Select Part", "Convert Invert Select Part"}));
  // Default 2 plays the next song.
  c.push_back(list("playmodecom", kMiscPage, "misc", "playmode", 2,
                   {"Just stop after end playing", "RePlay after end playing", "Play next song after end playing"}));
  c.push_back(text("esf2", kMiscPage, "misc", "sf2", "", 255));
  // Hue over 0 to 360 degrees' worth of slider positions, default 0.
  c.push_back(slider("barskinhue", kMiscPage, "misc", "skinhue", 0, 0, 360));
  // The skin names are filled in at run time; default index 1 refers to that list.
  c.push_back(list("skincom", kMiscPage, "misc", "skin", 1, {}));
  // Files converted at once: as many as the machine has cores unless set.
  c.push_back(number("spinjobs", kMiscPage, "misc", "jobs", defaultJobs(), 1, 64));
  // DSP
  c.push_back(check("cnorm", kDspPage, "dsp", "normalize", true, "Normalize"));
  // The target is kept under its own key whether or not cnorm is checked; range 0 to 100, default
  // 94.
  c.push_back(number("spinnorm", kDspPage, "dsp", "normvalue", 94, 0, 100));
  c.push_back(check("clowpass", kDspPage, "dsp", "lowpass", false, "Low Pass:"));
  // Each filter pairs a check box with a separately stored slider; low and high pass both start at
  // 5000 on a 0 to 10000 scale.
  c.push_back(slider("barlowcut", kDspPage, "dsp", "lowpassvalue", 5000, 0, 10000));
  c.push_back(check("chighpass", kDspPage, "dsp", "highpass", false, "High Pass:"));
  c.push_back(slider("barhighcut", kDspPage, "dsp", "highpassvalue", 5000, 0, 10000));
  c.push_back(check("cbandpass", kDspPage, "dsp", "bandpass", false, "Band Pass"));
  // The band pass has two sliders, the lower edge defaulting to 2000 and the upper to 8000;
  // nothing here keeps the lower below the upper.
  c.push_back(slider("barbandlowcut", kDspPage, "dsp", "bandlowvalue", 2000, 0, 10000));
  c.push_back(slider("barbandhighcut", kDspPage, "dsp", "bandhighvalue", 8000, 0, 10000));
  // Equalizer ("enbale" is the key stored files carry)
  c.push_back(check("ceq", kEqualizerPage, "equ", "enbale", false, "Enabled Equalizer"));
  // Default 0 selects the first entry of kEqualizerPresets.
  c.push_back(list("equcom", kEqualizerPage, "equ", "equpreset", 0, presetNames()));
  // Overall gain from -12 to 12, default 0.
  c.push_back(slider("bargain", kEqualizerPage, "equ", "gain", 0, -12, 12));
  // WAV
  c.push_back(numberedList("wavsamplecom", kWavPage, "wave", "sample", 5, rates({96000, 192000}, "Hz")));
  // Index 1 is 16 bit.
  c.push_back(numberedList("wavbitcom", kWavPage, "wave", "bit", 1, depths({8, 16, 24, 32})));
  // Lower-case channel words, unlike the monoStereo() lists of the other pages; index 1 is stereo.
  c.push_back(list("wavchannelcom", kWavPage, "wave", "channel", 1, {"mono", "stereo"}));
  // MP3
  c.push_back(numberedList("mp3samplecom", kMp3Page, "mp3", "sample", 5, rates()));
  // Only 8 and 16 bit here; index 1 is 16.
  c.push_back(numberedList("mp3bitcom", kMp3Page, "mp3", "bit", 1, depths({8, 16})));
  // Default 3 is "Forced Joint Stereo".
  c.push_back(list("mp3channelcom", kMp3Page, "mp3", "channel", 3,
                   {"Default", "Stereo", "Joint Stereo", "Forced Joint Stereo", "Mono"}));
  // First of three kMp3Mode radio buttons (preset, CBR, VBR); the preset starts selected.
  c.push_back(check("cmp3preset", kMp3Page, "mp3", "preset", true, "Use Preset:", kMp3Mode));
  // Default 1 is "standard (VBR)".
  c.push_back(list("mp3presetcom", kMp3Page, "mp3", "presetvalue", 1,
                   {"medium (VBR)", "standard (VBR)", "fast standard (VBR)", "extreme (VBR)", "fast extreme (VBR)",
                    "insane (CBR)"}));
  c.push_back(check("cmp3cbr", kMp3Page, "mp3", "cbr", false, "Use CBR:", kMp3Mode));
  // The CBR bit rate items are built at run time; default 11 indexes that list.
  c.push_back(list("mp3cbrbitratecom", kMp3Page, "mp3", "cbrvalue", 11, {}));
  c.push_back(check("cmp3vbr", kMp3Page, "mp3", "vbr", false, "Use VBR:", kMp3Mode));
  // The minimum and maximum VBR lists are also built at run time, with defaults 10 and 12.
  c.push_back(list("mp3minbitratecom", kMp3Page, "mp3", "minvbr", 10, {}));
  c.push_back(list("mp3maxbitratecom", kMp3Page, "mp3", "maxvbr", 12, {}));
  // Index equals the quality number shown, 0 highest to 9 lowest; default 4.
  c.push_back(list("mp3qualitycom", kMp3Page, "mp3", "quality", 4,
                   {"0 high", "1", "2", "3", "4 default", "5", "6", "7", "8", "9 low"}));
  // Has no radio group, so it is independent of the three mode buttons.
  c.push_back(check("cmp3abr", kMp3Page, "mp3", "abr", false, "Use ABR Inside of VBR:"));
  // ABR bit rate from 4 to 320, default 128.
  c.push_back(number("emp3abr", kMp3Page, "mp3", "abrvalue", 128, 4, 320));
  c.push_back(check("cmp3crc", kMp3Page, "mp3", "crc", false, "CRC"));
  c.push_back(check("cmp3copy", kMp3Page, "mp3", "copy", false, "Copyright"));
  c.push_back(check("cmp3non", kMp3Page, "mp3", "original", false, "non-Original"));
  // WMA
  c.push_back(numberedList("wmasamplecom", kWmaPage, "wma", "sample", 5, rates({88200, 96000})));
  // Index 1 is 16 bit.
  c.push_back(numberedList("wmabitcom", kWmaPage, "wma", "bit", 1, depths({8, 16, 24})));
  c.push_back(list("wmachannelcom", kWmaPage, "wma", "channel", 1, monoStereo()));
  c.push_back(list("wmacodeccom", kWmaPage, "wma", "Codec", 0, {"WMA Standard", "WMA Pro", "WMA Pro(24bit)"}));
  // kWmaMode pairs CBR, which starts selected, with VBR.
  c.push_back(check("cwmacbr", kWmaPage, "wma", "cbr", true, "CBR", kWmaMode));
  // The bit rate items are built at run time.
  c.push_back(list("wmacbrbitratecom", kWmaPage, "wma", "bitrate", 0, {}));
  c.push_back(check("cwmavbr", kWmaPage, "wma", "vbr", false, "VBR", kWmaMode));
  // The quality items are built at run time as well.
  c.push_back(list("wmaqualitycom", kWmaPage, "wma", "quality", 0, {}));
  // OGG ("ninbitrate" is the key stored files carry)
  c.push_back(numberedList("oggsamplecom", kOggPage, "ogg", "sample", 5, rates()));
  c.push_back(numberedList("oggbitcom", kOggPage, "ogg", "bit", 1, depths({8, 16})));
  c.push_back(list("oggchannelcom", kOggPage, "ogg", "channel", 1, monoStereo()));
  // kOggMode: quality-based starts selected, average bitrate does not.
  c.push_back(check("coggquality", kOggPage, "ogg", "vbr", true, "Quality based:", kOggMode));
  // Range -200 to 1000, default 275.
  c.push_back(slider("baroggquality", kOggPage, "ogg", "quality", 275, -200, 1000));
  c.push_back(check("coggaverage", kOggPage, "ogg", "abr", false, "Average Bitrate", kOggMode));
  // Index 8 is 128 kbps.
  c.push_back(numberedList("oggnorbitratecom", kOggPage, "ogg", "normalbitrate", 8, oggBitrates()));
  // Both limits default to index 0, "Don't Care", whose value 0 means no limit. In these two lists
  // index k+1 is oggBitrates index k.
  c.push_back(numberedList("oggminbitratecom", kOggPage, "ogg", "ninbitrate", 0, oggBitratesOrNone()));
  c.push_back(numberedList("oggmaxbitratecom", kOggPage, "ogg", "maxbitrate", 0, oggBitratesOrNone()));
  // APE
  c.push_back(numberedList("apesamplecom", kApePage, "ape", "sample", 5, rates({96000, 192000})));
  // Only 16 and 24 bit, so the default index 0 is 16 bit.
  c.push_back(numberedList("apebitcom", kApePage, "ape", "bit", 0, depths({16, 24})));
  c.push_back(list("apechannelcom", kApePage, "ape", "channel", 1, monoStereo()));
  // Default 2 is "high", value 3000.
  c.push_back(numberedList("apelevelcom", kApePage, "ape", "level", 2, levels({1000, 2000, 3000, 4000, 5000})));
  // FLAC: rate and depth under "flac", channels and level under "falc", as
  // stored files have them.
  c.push_back(numberedList("flacsamplecom", kFlacPage, "flac", "sample", 5, rates({96000})));
  // Index 1 is 16 bit.
  c.push_back(numberedList("flacbitcom", kFlacPage, "flac", "bit", 1, depths({8, 16, 24})));
  c.push_back(list("flacchannelcom", kFlacPage, "falc", "channel", 1, monoStereo()));
  // Same words with the values 0 to 4; default 2 is "high", value 2.
  c.push_back(numberedList("flaclevelcom", kFlacPage, "falc", "level", 2, levels({0, 1, 2, 3, 4})));
  // WavPack
  c.push_back(numberedList("wpsamplecom", kWavPackPage, "wavpack", "sample", 5, rates({96000})));
  c.push_back(numberedList("wpbitcom", kWavPackPage, "wavpack", "bit", 1, depths({8, 16})));
  // Default 1 is joint stereo mid/side.
  c.push_back(list("wpchannelcom", kWavPackPage, "wavpack", "channel", 1,
                   {"Mono", "Joint stereo mid/side", "Joint stereo left/right"}));
  c.push_back(check("cwpcompress", kWavPackPage, "wavpack", "hbird", false, "Hybrid Compression"));
  // Default 0 is "None".
  c.push_back(list("wpqualitycom", kWavPackPage, "wavpack", "quality", 0, {"None", "Speed", "Quality"}));
  // kWavPackMode pairs bits/sample, which starts selected, with kbits/second; each has its own
  // slider.
  c.push_back(check("cwpbs", kWavPackPage, "wavpack", "bs", true, "Bit/Sample", kWavPackMode));
  // Default 239 equals the maximum.
  c.push_back(slider("barwpbs", kWavPackPage, "wavpack", "bsvalue", 239, 0, 239));
  c.push_back(check("cwpks", kWavPackPage, "wavpack", "ks", false, "Kbits/Second", kWavPackMode));
  // Range 24 to 9600, default at the maximum.
  c.push_back(slider("barwpks", kWavPackPage, "wavpack", "ksvalue", 9600, 24, 9600));
  // MPC
  c.push_back(numberedList("mpcsamplecom", kMpcPage, "mpc", "sample", 1, numbered({32000, 44100, 48000}, "Hz")));
  // Index 1 is 16 bit; the rate list above has only three items, so its default index 1 is 44100.
  c.push_back(numberedList("mpcbitcom", kMpcPage, "mpc", "bit", 1, depths({8, 16, 24, 32})));
  c.push_back(list("mpcchannelcom", kMpcPage, "mpc", "channel", 1, monoStereo()));
  // Default 5 is "2/6 db".
  c.push_back(list("mpccmodecom", kMpcPage, "mpc", "mode", 5,
                   {"off", "reduced", "on", "decoupled", "enhanced 1.5/3 db", "2/6 db", "2.5/9 db", "3/12 db",
                    "3/oo db"}));
  // Default 0 is the "mpc" extension.
  c.push_back(list("mpcformatcom", kMpcPage, "mpc", "format", 0, {"mpc", "mp+", "mpp"}));
  // kMpcMode: preset starts selected, custom set does not.
  c.push_back(check("cmpcpreset", kMpcPage, "mpc", "preset", true, "PreSet:", kMpcMode));
  // Default 3 is the standard preset.
  c.push_back(list("mpcpresetcom", kMpcPage, "mpc", "presetindex", 3,
                   {"telephone lowest quality (32~48 kbps)", "thumb Low quality/internet (58~86 kbps)",
                    "radio medium <MP3> quality (112~152 kbps)", "standard high quality<delfault> (142~184 kbps)",
                    "streme extreme high quality (168~212 kbps)", "insane extreme high quality (232~268 kbps)",
                    "braindead extreme high quality (232~278 kps)"}));
  c.push_back(check("cmpccustomset", kMpcPage, "mpc", "custompreset", false, "Custom Set:", kMpcMode));
  // Custom quality from 0 to 1000, default 500.
  c.push_back(slider("barmpcquality", kMpcPage, "mpc", "quality", 500, 0, 1000));
  // AAC/MP4
  c.push_back(numberedList("aacsamplecom", kAacPage, "aac", "sample", 5, rates({96000})));
  c.push_back(numberedList("aacbitcom", kAacPage, "aac", "bit", 1, depths({8, 16, 24, 32})));
  c.push_back(list("aacchannelcom", kAacPage, "aac", "channel", 1, monoStereo()));
  // Default 0 is "AAC".
  c.push_back(list("aacformatcom", kAacPage, "aac", "format", 0, {"AAC", "MP4", "M4A", "M4b"}));
  c.push_back(list("aacmpegcom", kAacPage, "aac", "mpeg", 0, {"Default", "Mpeg 2", "Mpeg 4"}));
  // kAacMode pairs VBR, which starts selected, with ABR.
  c.push_back(check("caacvbr", kAacPage, "aac", "vbr", true, "VBR", kAacMode));
  // VBR quality from 10 to 500, default 100.
  c.push_back(slider("baraacquality", kAacPage, "aac", "quality", 100, 10, 500));
  c.push_back(check("caacabr", kAacPage, "aac", "abr", false, "ABR", kAacMode));
  // ABR bit rate from 8 to 256, default 128.
  c.push_back(slider("baraacabr", kAacPage, "aac", "bitrate", 128, 8, 256));
  // The bandwidth limit has no radio group; its slider runs from 10000 to 48000, default 16000.
  c.push_back(check("caacbandwith", kAacPage, "aac", "bandwith", false, "Maximun bandwith"));
  c.push_back(slider("baraacbandwith", kAacPage, "aac", "bandwithvalue", 16000, 10000, 48000));
  // CUE ("grap" and "mutiltrack" are the keys stored files carry)
  c.push_back(list("cueformatcom", kCuePage, "cue", "format", 4,
                   {"WAVE", "MP3", "WMA", "OGG", "APE", "FLAC", "WAVPACK", "MPC", "AAC/MP4"}));
  // No length limit; the default name's extension matches the default format index 4, "APE".
  c.push_back(text("ecuename", kCuePage, "cue", "cuename", "CDImage.ape"));
  c.push_back(check("ccuegrap", kCuePage, "cue", "grap", true, "Inside gap "));
  // Gap from 1 to 10, default 2.
  c.push_back(number("ecuegrap", kCuePage, "cue", "grapvalue", 2, 1, 10));
  c.push_back(check("ccueape2", kCuePage, "cue", "insidecuesheet", false,
                    "Inside CueSheet into files if can use ape tag v2 "));
  c.push_back(check("ccuemfile", kCuePage, "cue", "mutiltrack", false, "Output multi track for CUE"));
  // OPUS: Debian's opusenc takes any rate and resamples to its own 48000 Hz.
  c.push_back(numberedList("opussamplecom", kOpusPage, "opus", "sample", 6, rates()));
  // Index 0 is 16 bit; the rate list above defaults to index 6, 48000Hz.
  c.push_back(numberedList("opusbitcom", kOpusPage, "opus", "bit", 0, depths({16, 24})));
  c.push_back(list("opuschannelcom", kOpusPage, "opus", "channel", 1, monoStereo()));
  // Bit rate from 6 to 512, default 128.
  c.push_back(slider("baropusbitrate", kOpusPage, "opus", "bitrate", 128, 6, 512));
  // Three kOpusMode buttons; VBR starts selected.
  c.push_back(check("copusvbr", kOpusPage, "opus", "vbr", true, "VBR", kOpusMode));
  c.push_back(check("copuscvbr", kOpusPage, "opus", "cvbr", false, "Constrained VBR", kOpusMode));
  c.push_back(check("copuscbr", kOpusPage, "opus", "cbr", false, "CBR", kOpusMode));
  // Complexity from 0 to 10, default at the maximum.
  c.push_back(slider("baropuscomplexity", kOpusPage, "opus", "complexity", 10, 0, 10));
  // Equalizer bands: set by the preset after loading, never stored.
  for (int band = 1; band <= kEqualizerBandCount; ++band)
    c.push_back(slider("eq" + std::to_string(band), kEqualizerPage, "", "", 0, -90, 90));
  return c;
}

}  // namespace

// Built on the first call. C++ initialises a function-local static once even when threads call at
// the same time, and the vector lives until exit, so references and pointers into it stay valid.
const std::vector<ControlDef>& controls() {
  static const std::vector<ControlDef> catalog = buildCatalog();
  return catalog;
}

// Searches in catalog order with an exact, case-sensitive comparison, returning nullptr for an
// unknown name; the returned pointer stays valid for the life of the program.
const ControlDef* findControl(std::string_view name) {
  for (const ControlDef& d : controls())
    if (d.name == name) return &d;
  return nullptr;
}


}  // namespace sondrel::settings
