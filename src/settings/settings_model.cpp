/*
 * Holds one State per control of the catalog's controls(), found by name through byName_, and
 * keeps them consistent with the rules that tie controls together. Every change goes through the
 * assign helpers, which validate the value and send the host a change notice only when something
 * actually changed. The public setters add the follow-up actions: rebuilding the bitrate lists,
 * renaming the disc image, applying the equalizer preset, then recomputing which controls are
 * enabled. Loading and restoring defaults both run applyFrom, which reads an IniFile in catalog
 * order; an empty IniFile yields every default. Saving builds a fresh IniFile and carries over
 * keys this model does not know.
 */
#include "settings/settings_model.h"

#include "audio/wma_rates.h"
#include "settings/equalizer_presets.h"
#include "shell/folders.h"
#include "settings/ini_file.h"
#include "settings/skins.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

namespace sondrel::settings {
namespace {

// filePath joins this name to the data folder given to the constructor.
constexpr std::string_view kSettingsFileName = "qorv.ini";
// Shown to the host when the WMA encoder offers neither bitrates nor qualities for the chosen
// sample rate, channels, depth and codec.
constexpr std::string_view kNoCodecNotice = "No Codec on this settings";

// MP3 bit rates in kbit/s; how many are offered depends on the sample rate.
constexpr std::array<int, 18> kMp3Kbps{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};

// cbrIndex - 1 and cbrIndex + 1 must stay below count, because rebuildMp3Lists selects those
// indices in the minimum and maximum lists.
struct Mp3RateChoice {
  int count;     // leading rates of kMp3Kbps offered
  int cbrIndex;  // selected for CBR; minimum and maximum sit one below and above
};

// sampleIndex is the list index of "mp3samplecom". {8, 4} selects 40 kbit/s for CBR, 32 for the
// minimum and 48 for the maximum. {14, 11} and {18, 11} select 128, 112 and 144. No selection (-1)
// or any index from 4 up offers all 18 rates.
Mp3RateChoice mp3RatesFor(int sampleIndex) {
  if (sampleIndex == 0 || sampleIndex == 1) return {8, 4};   // 8000, 11025 Hz: up to 64 kbit/s
  if (sampleIndex == 2 || sampleIndex == 3) return {14, 11};  // 16000, 22050 Hz: up to 160 kbit/s
  return {18, 11};
}

// The disc image's extension for each format of "cueformatcom"; AAC/MP4 takes
// its extension from the container chosen on the AAC page.
std::string cueImageExtension(int format, int aacFormat) {
  // Both tables are indexed by the list index of "cueformatcom" and "aacformatcom" respectively.
  constexpr std::string_view kByFormat[] = {".wav", ".mp3", ".wma", ".ogg", ".ape", ".flac", ".wv", ".mpc"};
  constexpr std::string_view kByContainer[] = {".aac", ".mp4", ".m4a", ".m4b"};
  if (format >= 0 && format < 8) return std::string(kByFormat[format]);
  // An AAC container index outside 0..3 falls back to ".aac". A format past 8 gives an empty
  // string, which renameCueImage takes as "leave the name alone".
  if (format == 8) return std::string(kByContainer[aacFormat >= 0 && aacFormat < 4 ? aacFormat : 0]);
  return {};
}

// Replaces the part from the last dot of the file name on; a name without one
// gets the extension appended.
std::string withExtension(const std::string& name, const std::string& extension) {
  // A dot counts only after the last '/', so "a.b/disc" becomes "a.b/disc.flac" rather than
  // "a.flac". Only '/' is treated as a separator.
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return name.substr(0, dot) + extension;
  return name + extension;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character in
// valid UTF-8. For example, "é" is two bytes but counts as 1. maxLength limits are measured this
// way.
std::size_t countCharacters(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Whether a disc image of this format can carry the cue sheet in an APE tag.
bool cueImageTakesApeTag(int format, int aacFormat) {
  // Formats 0, 2 and 3 (.wav, .wma, .ogg in the extension table) refuse the tag, and so does
  // AAC/MP4 in any container but the first. Every other format number, unknown ones included,
  // accepts it.
  if (format == 0 || format == 2 || format == 3) return false;
  if (format == 8 && aacFormat != 0) return false;
  return true;
}

}  // namespace

// Lists start with the catalog's items, except that the skin list is built from the skin folder.
// The final applyFrom with an empty IniFile then assigns every stored default and runs the rules.
// host_ is still null at that point, so no notices go out.
SettingsModel::SettingsModel(std::filesystem::path dataFolder, std::string musicFolder,
                             std::filesystem::path skinFolder)
    : dataFolder_(std::move(dataFolder)), musicFolder_(shell::AddSlash(musicFolder)) {
  const auto& all = controls();
  states_.resize(all.size());
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    byName_.emplace(all[i].name, i);
    states_[i].items = all[i].items;
    states_[i].itemValues = all[i].itemValues;
  }
  states_[indexOf("skincom")].items = listSkins(skinFolder);
  applyFrom(IniFile{}, -1);
}

void SettingsModel::setHost(SettingsHost* host) { host_ = host; }

std::filesystem::path SettingsModel::filePath() const { return dataFolder_ / kSettingsFileName; }

// ---- lookup ----

const ControlDef& SettingsModel::def(int i) const { return controls()[static_cast<std::size_t>(i)]; }

// An unknown name is a programming error and throws instead of returning a sentinel.
int SettingsModel::indexOf(std::string_view name) const {
  const auto it = byName_.find(name);
  if (it == byName_.end()) throw std::invalid_argument("no setting named " + std::string(name));
  return it->second;
}

// Adds the kind check, so that for example list() on a check box throws rather than returning a
// 0/1 as an index.
int SettingsModel::indexOf(std::string_view name, Kind kind) const {
  const int i = indexOf(name);
  if (def(i).kind != kind) throw std::invalid_argument("setting " + std::string(name) + " is of another kind");
  return i;
}

int SettingsModel::list(std::string_view name) const { return states_[indexOf(name, Kind::List)].value; }
bool SettingsModel::check(std::string_view name) const { return states_[indexOf(name, Kind::Check)].value != 0; }
int SettingsModel::slider(std::string_view name) const { return states_[indexOf(name, Kind::Slider)].value; }
int SettingsModel::number(std::string_view name) const { return states_[indexOf(name, Kind::Number)].value; }
const std::string& SettingsModel::text(std::string_view name) const { return states_[indexOf(name, Kind::Text)].text; }
const std::vector<std::string>& SettingsModel::items(std::string_view name) const {
  return states_[indexOf(name, Kind::List)].items;
}
// Any kind is accepted here; only applyDependencies ever sets enabled to false.
bool SettingsModel::enabled(std::string_view name) const { return states_[indexOf(name)].enabled; }

// Relies on value being -1 or an index inside items, which assignList and assignItems are what
// keep it to.
std::string SettingsModel::selectedItem(std::string_view name) const {
  const State& s = states_[indexOf(name, Kind::List)];
  return s.value >= 0 ? s.items[static_cast<std::size_t>(s.value)] : std::string{};
}

// A list of words has no itemValues, so any selection gives nothing.
std::optional<int> SettingsModel::selectedValue(std::string_view name) const {
  const State& s = states_[indexOf(name, Kind::List)];
  if (s.value < 0 || s.value >= static_cast<int>(s.itemValues.size())) return std::nullopt;
  return s.itemValues[static_cast<std::size_t>(s.value)];
}

// ---- raw assignment: no actions, only the change notice ----

void SettingsModel::changed(int i) {
  // Without a host, changes are made silently.
  if (host_) host_->settingChanged(def(i).name);
}

// Any index outside the items becomes -1 (no selection), including every index when the list is
// empty. An unchanged value sends no notice.
void SettingsModel::assignList(int i, int index) {
  State& s = states_[i];
  const int value = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
  if (s.value == value) return;
  s.value = value;
  changed(i);
}

// Ticking a box with a nonzero radioGroup first clears every other ticked box of that group, each
// with its own notice. Unticking touches no other box, so a group can end up with none ticked.
void SettingsModel::assignCheck(int i, bool on) {
  const ControlDef& d = def(i);
  if (on && d.radioGroup != 0) {
    for (int other = 0; other < static_cast<int>(states_.size()); ++other) {
      if (other != i && def(other).radioGroup == d.radioGroup && states_[other].value != 0) {
        states_[other].value = 0;
        changed(other);
      }
    }
  }
  if (states_[i].value == (on ? 1 : 0)) return;
  states_[i].value = on ? 1 : 0;
  changed(i);
}

// Sliders and numbers are clamped, never refused: with a 0..100 range, 150 is stored as 100.
void SettingsModel::assignRanged(int i, int value) {
  const ControlDef& d = def(i);
  value = std::clamp(value, d.minimum, d.maximum);
  if (states_[i].value == value) return;
  states_[i].value = value;
  changed(i);
}

void SettingsModel::assignText(int i, std::string text) {
  if (states_[i].text == text) return;
  states_[i].text = std::move(text);
  changed(i);
}

// Always notifies, even for identical items. The selection drops to -1, so callers follow with
// assignList.
void SettingsModel::assignItems(int i, std::vector<std::string> items, std::vector<int> values) {
  State& s = states_[i];
  s.items = std::move(items);
  s.itemValues = std::move(values);
  s.value = -1;
  changed(i);
}

// The music-folder default already ends in a slash, because the constructor passed it through
// AddSlash.
void SettingsModel::assignDefault(int i) {
  const ControlDef& d = def(i);
  switch (d.kind) {
    case Kind::List: assignList(i, d.defaultValue); break;
    case Kind::Check: assignCheck(i, d.defaultValue != 0); break;
    case Kind::Slider:
    case Kind::Number: assignRanged(i, d.defaultValue); break;
    case Kind::Text: assignText(i, d.defaultIsMusicFolder ? musicFolder_ : d.defaultText); break;
  }
}

// ---- the settings file ----

void SettingsModel::readStored(int i, const IniFile& ini) {
  // A missing key, a value that is not a profile integer, or text over maxLength falls back to the
  // default. A number goes through the same checks as user input, so a stored list index outside
  // the items becomes -1 rather than the default.
  const ControlDef& d = def(i);
  const auto raw = ini.value(d.section, d.key);
  if (d.kind == Kind::Text) {
    // The parser already refused text a settings line cannot carry.
    if (raw && (d.maxLength == 0 || countCharacters(*raw) <= static_cast<std::size_t>(d.maxLength)))
      assignText(i, *raw);
    else
      assignDefault(i);
    return;
  }
  // parseProfileInt accepts forms such as " 0x1F" (31) or "-2"; anything else, "abc" for instance,
  // means default.
  const auto number = raw ? parseProfileInt(*raw) : std::nullopt;
  if (!number) {
    assignDefault(i);
    return;
  }
  switch (d.kind) {
    case Kind::List: assignList(i, *number); break;
    case Kind::Check: assignCheck(i, *number != 0); break;
    default: assignRanged(i, *number); break;
  }
}

// Check boxes are written as 0 or 1, and lists as their index (-1 for none).
std::string SettingsModel::storedText(int i) const {
  const State& s = states_[i];
  return def(i).kind == Kind::Text ? s.text : std::to_string(s.value);
}

// Reads the stored settings of one page (or of all, onlyPage < 0) in the
// order that lets the lists built from other settings exist before their own
// index is applied.
void SettingsModel::applyFrom(const IniFile& ini, int onlyPage) {
  const int count = static_cast<int>(controls().size());
  for (int i = 0; i < count; ++i) {
    const ControlDef& d = def(i);
    if (!d.stored() || (onlyPage >= 0 && d.page != onlyPage)) continue;
    // Rebuilding when "cmp3cbr" is reached gives the three MP3 bitrate lists items from the sample
    // rate already read. Their own stored indices, read after this, then land in real lists
    // instead of an empty one.
    if (d.name == "cmp3cbr") rebuildMp3Lists();
    // The two WMA lists are read only after "cwmavbr", once rebuildWmaLists has filled the one
    // that applies.
    if (d.name == "wmacbrbitratecom" || d.name == "wmaqualitycom") continue;
    readStored(i, ini);
    if (d.name == "cwmavbr") {
      rebuildWmaLists();
      const int bitrate = indexOf("wmacbrbitratecom");
      const int quality = indexOf("wmaqualitycom");
      // Only the list of the active mode has items; the other was just emptied. With neither box
      // ticked, both stay unselected.
      if (check("cwmacbr") && !states_[bitrate].items.empty()) readStored(bitrate, ini);
      if (check("cwmavbr") && !states_[quality].items.empty()) readStored(quality, ini);
    }
  }
  // A selected preset overwrites the band sliders just read from the file.
  if (onlyPage < 0 || onlyPage == kEqualizerPage) applyEqualizerPreset();
  if ((onlyPage < 0 || onlyPage == kOutputPage) && host_) host_->outputFolderChanged(text("efolder"));
  applyDependencies();
}

// A read problem leaves an empty IniFile, so every setting takes its default before the host is
// told. The sound font is loaded only when the stored path exists. The error_code overload keeps
// exists() from throwing.
void SettingsModel::load() {
  std::string problem;
  applyFrom(IniFile::read(filePath(), problem), -1);
  if (!problem.empty() && host_)
    host_->information("Cannot read the settings from " + filePath().string() + "\n" + problem +
                       "\nThe default settings are used.");
  const std::string& font = text("esf2");
  std::error_code ec;
  if (!font.empty() && std::filesystem::exists(font, ec) && host_) host_->loadSoundFont(font);
}

// Stored keys are set in catalog order. The default SaveResult means success with no message.
SaveResult SettingsModel::save() const {
  IniFile ini;
  for (int i = 0; i < static_cast<int>(states_.size()); ++i)
    if (def(i).stored()) ini.set(def(i).section, def(i).key, storedText(i));
  // Keys written by others (or by later versions) survive; what cannot be
  // read back as a setting line does not.
  ini.addMissingFrom(IniFile::read(filePath()));
  std::string error;
  if (ini.write(filePath(), error)) return {};
  return {false, "Cannot save the settings to " + filePath().string() + "\n" + error};
}

// Page numbers outside 0..kPageCount-1 are ignored. applyFrom does not announce the skin, so the
// page holding it does that here.
void SettingsModel::restorePageDefaults(int page) {
  if (page < 0 || page >= kPageCount) return;
  applyFrom(IniFile{}, page);
  if (page == kMiscPage) announceSkin();
}

// ---- changes made by the user ----

void SettingsModel::setList(std::string_view name, int index) {
  // The new index is assigned first, because every rebuild and action below reads it.
  const int i = indexOf(name, Kind::List);
  assignList(i, index);
  // A new sample rate resets all three MP3 bitrate selections to those of mp3RatesFor.
  if (name == "mp3samplecom") rebuildMp3Lists();
  if (name == "wmasamplecom" || name == "wmabitcom" || name == "wmachannelcom" || name == "wmacodeccom")
    rebuildWmaLists();
  if (name == "cueformatcom") renameCueImage();
  if (name == "equcom") applyEqualizerPreset();
  if (name == "skincom") announceSkin();
  applyDependencies();
}

void SettingsModel::setCheck(std::string_view name, bool on) {
  assignCheck(indexOf(name, Kind::Check), on);
  // Which WMA list gets items depends on "cwmavbr", and ticking either box can untick the other
  // through their radio group.
  if (name == "cwmacbr" || name == "cwmavbr") rebuildWmaLists();
  applyDependencies();
}

void SettingsModel::setSlider(std::string_view name, int position) {
  assignRanged(indexOf(name, Kind::Slider), position);
  if (name == "barskinhue") announceSkin();
}

void SettingsModel::setNumber(std::string_view name, int value) { assignRanged(indexOf(name, Kind::Number), value); }

// A refused text changes nothing and sends no notice.
bool SettingsModel::setText(std::string_view name, const std::string& text) {
  const int i = indexOf(name, Kind::Text);
  const int maxLength = def(i).maxLength;
  if (!isCleanText(text) || (maxLength > 0 && countCharacters(text) > static_cast<std::size_t>(maxLength)))
    return false;
  assignText(i, text);
  if (name == "efolder" && host_) host_->outputFolderChanged(text);
  return true;
}

// Returns false when the text is refused, when the path is empty (the text is still cleared), when
// there is no host, or when the host fails to load it.
bool SettingsModel::pickSoundFont(const std::string& path) {
  if (!setText("esf2", path)) return false;
  if (path.empty() || !host_) return false;
  return host_->loadSoundFont(path);
}

// ---- rules ----

void SettingsModel::rebuildMp3Lists() {
  const Mp3RateChoice choice = mp3RatesFor(list("mp3samplecom"));
  std::vector<std::string> rates;
  std::vector<int> kbps;
  for (int k = 0; k < choice.count; ++k) {
    kbps.push_back(kMp3Kbps[static_cast<std::size_t>(k)]);
    rates.push_back(std::to_string(kbps.back()) + " kbps");
  }
  const int cbr = indexOf("mp3cbrbitratecom");
  const int minimum = indexOf("mp3minbitratecom");
  const int maximum = indexOf("mp3maxbitratecom");
  // The first two lists get copies; the last one takes the vectors themselves.
  assignItems(cbr, rates, kbps);
  assignItems(minimum, rates, kbps);
  assignItems(maximum, std::move(rates), std::move(kbps));
  // Must come after assignItems, which resets every selection to -1.
  assignList(cbr, choice.cbrIndex);
  assignList(minimum, choice.cbrIndex - 1);
  assignList(maximum, choice.cbrIndex + 1);
}

void SettingsModel::rebuildWmaLists() {
  const int bitrate = indexOf("wmacbrbitratecom");
  const int quality = indexOf("wmaqualitycom");
  // Emptying both first leaves only the list for the current mode filled, or neither one when the
  // encoder offers nothing.
  assignItems(bitrate, {});
  assignItems(quality, {});

  const int rate = selectedValue("wmasamplecom").value_or(0);
  // The channel list index plus one gives the channel count: index 0 means 1 channel.
  const int channels = list("wmachannelcom") + 1;
  const int bits = selectedValue("wmabitcom").value_or(0);
  const int codec = list("wmacodeccom");
  const bool vbr = check("cwmavbr");

  const std::vector<int> offered = vbr ? audio::wmaEncoderQualities(codec, rate, channels, bits)
                                       : audio::wmaEncoderBitrates(codec, rate, channels, bits);
  if (offered.empty()) {
    if (host_) host_->information(std::string(kNoCodecNotice));
    return;
  }
  // The items show kbps; their values are what the writer takes (bits per
  // second, or a quality level).
  std::vector<std::string> texts;
  // Bitrates are shown in kbps, so 128000 becomes "128"; quality levels are shown as they are.
  for (int value : offered) texts.push_back(std::to_string(vbr ? value : value / 1000));
  const int target = vbr ? quality : bitrate;
  assignItems(target, std::move(texts), offered);
  assignList(target, 0);
}

// For example, "disc.wav" with FLAC chosen (format 5) becomes "disc.flac".
void SettingsModel::renameCueImage() {
  const std::string extension = cueImageExtension(list("cueformatcom"), list("aacformatcom"));
  if (extension.empty()) return;
  const int name = indexOf("ecuename");
  assignText(name, withExtension(states_[name].text, extension));
}

void SettingsModel::applyEqualizerPreset() {
  const int preset = list("equcom");
  // No selection (-1) or an index past the preset table leaves the band sliders as they are.
  if (preset < 0 || preset >= static_cast<int>(kEqualizerPresets.size())) return;
  const auto& positions = kEqualizerPresets[static_cast<std::size_t>(preset)].positions;
  for (int band = 0; band < kEqualizerBandCount; ++band)
    assignRanged(indexOf("eq" + std::to_string(band + 1)), positions[static_cast<std::size_t>(band)]);
}

// Which controls can be used follows from the values alone, so it is right
// after loading, restoring defaults and every change alike.
void SettingsModel::applyDependencies() {
  // ABR only exists within VBR, so it is cleared first, with a change notice. mp3Abr is read after
  // that. The enabled flags below are set directly and send no notices.
  const bool mp3Vbr = check("cmp3vbr");
  if (!mp3Vbr) assignCheck(indexOf("cmp3abr"), false);
  const bool mp3Abr = check("cmp3abr");
  states_[indexOf("mp3presetcom")].enabled = check("cmp3preset");
  states_[indexOf("mp3cbrbitratecom")].enabled = check("cmp3cbr");
  states_[indexOf("mp3minbitratecom")].enabled = mp3Vbr;
  states_[indexOf("mp3maxbitratecom")].enabled = mp3Vbr;
  states_[indexOf("cmp3abr")].enabled = mp3Vbr;
  states_[indexOf("mp3qualitycom")].enabled = mp3Vbr && !mp3Abr;
  states_[indexOf("emp3abr")].enabled = mp3Abr;

  const bool oggQuality = check("coggquality");
  const bool oggAverage = check("coggaverage");
  states_[indexOf("baroggquality")].enabled = oggQuality;
  for (auto name : {"oggnorbitratecom", "oggminbitratecom", "oggmaxbitratecom"})
    states_[indexOf(name)].enabled = oggAverage;

  // The pattern edit is usable only for the third naming choice (index 2).
  states_[indexOf("epattern")].enabled = list("namecom") == 2;
  states_[indexOf("spincoversize")].enabled = check("ccover");

  // When the image format cannot carry an APE tag, "ccueape2" is both unticked and disabled.
  const bool apeTag = cueImageTakesApeTag(list("cueformatcom"), list("aacformatcom"));
  const int cueApe = indexOf("ccueape2");
  if (!apeTag) assignCheck(cueApe, false);
  states_[cueApe].enabled = apeTag;
}

void SettingsModel::announceSkin() {
  // The host receives the skin name and the hue together, whichever of the two changed.
  if (host_) host_->skinChanged(selectedItem("skincom"), slider("barskinhue"));
}

}  // namespace sondrel::settings
