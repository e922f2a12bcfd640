#include "text_entry_points.h"

#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "settings/catalog.h"
#include "settings/ini_file.h"
#include "settings/settings_model.h"
#include "shell/cue_locate.h"
#include "shell/cue_parser.h"
#include "shell/cue_text.h"
#include "shell/cue_tracks.h"

namespace sondrel::fuzz {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

bool isUtf8(std::string_view text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

void fuzzCueSheet(std::string_view bytes, const std::string& scratch) {
  // The reader refuses larger files before it looks at a byte.
  if (bytes.size() > shell::kMaxCueSheetBytes) return;
  const std::vector<std::string> lines = shell::cueSheetLines(bytes);
  for (const std::string& line : lines)
    if (line.empty() || !isUtf8(line)) broken("every line of a cue sheet is UTF-8 and not empty");
  const std::string sheetPath = scratch + "/sheet.cue";
  for (const auto variant : {shell::CueVariant::File, shell::CueVariant::Embedded}) {
    shell::CueSheetSlot slot = shell::parseCueSheet(lines, variant);
    for (size_t i = 0; i < slot.tracks.size(); ++i) {
      (void)shell::endsAtNextTrack(slot, i, variant);
      for (const int64_t fileSeconds : {int64_t{0}, int64_t{4000}}) {
        const shell::TrackSpanResult result = shell::trackSpan(slot, i, variant, fileSeconds);
        if (!result.span) continue;
        const shell::TrackSpan& span = *result.span;
        if (span.start < 0 || span.length < 0 || span.startFrame < 0 ||
            (span.endFrame != -1 && span.endFrame < span.startFrame))
          broken("a track's stretch lies forward in its file");
      }
    }
    if (variant == shell::CueVariant::File) {
      (void)shell::locateCueAudioFile(slot.imageFile, sheetPath);
      for (const shell::CueTrack& track : slot.tracks) (void)shell::locateCueAudioFile(track.trackFile, sheetPath);
    }
  }
}

// Every setting's state, kind by kind, to tell whether two models agree.
std::vector<std::string> statesOf(const settings::SettingsModel& model) {
  std::vector<std::string> states;
  for (const settings::ControlDef& def : settings::controls()) {
    switch (def.kind) {
      case settings::Kind::List: states.push_back(std::to_string(model.list(def.name))); break;
      case settings::Kind::Check: states.push_back(model.check(def.name) ? "1" : "0"); break;
      case settings::Kind::Slider: states.push_back(std::to_string(model.slider(def.name))); break;
      case settings::Kind::Number: states.push_back(std::to_string(model.number(def.name))); break;
      case settings::Kind::Text: states.push_back(model.text(def.name)); break;
    }
  }
  return states;
}

void fuzzProfileFile(std::string_view bytes, const std::string& scratch) {
  const settings::IniFile ini = settings::IniFile::parse(bytes);
  // What is written reads back the same.
  const std::string text = ini.serialize();
  if (settings::IniFile::parse(text).serialize() != text) broken("a profile file reads back as written");
  settings::IniFile merged;
  merged.set("dsp", "normalize", "1");
  merged.addMissingFrom(ini);
  for (const auto& section : ini.sections())
    for (const auto& entry : section.entries) (void)settings::parseProfileInt(entry.value);
  // The same bytes read from a file, as the programs read them.
  const std::string path = scratch + "/qorv.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string problem;
  if (settings::IniFile::read(path, problem).serialize() != text || !problem.empty())
    broken("a profile file reads the same from a file");
}

// The settings as the programs load them from this file, saved and loaded
// again: every setting comes back as it was. Slower than the parse alone (a
// model builds its WMA rate lists from the encoder), so a target of its own.
void fuzzSettingsFile(std::string_view bytes, const std::string& scratch) {
  const fs::path folder = fs::path(scratch) / "qorv";
  std::error_code ec;
  fs::create_directories(folder, ec);
  {
    std::ofstream out(folder / "qorv.ini", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Copies of one model as built, since building one is slow, and the same.
  static const settings::SettingsModel asBuilt(folder, scratch + "/music/");
  settings::SettingsModel loaded = asBuilt;
  loaded.load();
  if (!loaded.save().ok) broken("the settings can be saved");
  settings::SettingsModel again = asBuilt;
  again.load();
  if (statesOf(again) != statesOf(loaded)) broken("saved settings load back as they were");
}

}  // namespace

bool runTextTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchFolder) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (target == "cue_sheet") fuzzCueSheet(bytes, scratchFolder);
  else if (target == "profile_file") fuzzProfileFile(bytes, scratchFolder);
  else if (target == "settings_file") fuzzSettingsFile(bytes, scratchFolder);
  else return false;
  return true;
}

}  // namespace sondrel::fuzz
