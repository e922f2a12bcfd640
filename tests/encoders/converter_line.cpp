/*
 * Builds the argument list the converter would start for a list of setting changes. Each change is
 * routed by its control's kind into a settings model of its own. The options read from that model
 * then give one command string, which is split into arguments. The program folder is the build
 * tree's.
 */
#include "encoders/converter_line.h"

#include <stdexcept>

#include "audio/encoder.h"
#include "convert/command_lines.h"
#include "settings/settings_model.h"

namespace sondrel::test {
namespace {

void apply(settings::SettingsModel& s, const SettingChange& change) {
  const settings::ControlDef* control = settings::findControl(change.control);
  if (!control) throw std::invalid_argument("no control named " + change.control);
  // Check boxes count any nonzero value as ticked. A control of any other kind is refused, so a
  // table row that names one fails at once instead of being dropped.
  switch (control->kind) {
    case settings::Kind::List: s.setList(change.control, change.value); break;
    case settings::Kind::Check: s.setCheck(change.control, change.value != 0); break;
    case settings::Kind::Slider: s.setSlider(change.control, change.value); break;
    case settings::Kind::Number: s.setNumber(change.control, change.value); break;
    default: throw std::invalid_argument(change.control + " takes no number");
  }
}

}  // namespace

ConverterLine converterLine(convert::OutputFormat format, const SettingChanges& changes,
                            const std::string& outputPath) {
  // Each call gets a new data folder, so no case inherits another's settings. Changes apply in
  // list order, so a later change to the same control wins.
  const TempDir dataFolder;
  settings::SettingsModel s{dataFolder.path(), dataFolder.path().string() + "/"};
  for (const SettingChange& change : changes) apply(s, change);
  ConverterLine line;
  line.options = convert::readConversionOptions(s, format);
  const std::string programFolder = buildDir().string() + "/";
  line.arguments = audio::splitCommandLine(convert::commandLineFor(line.options.encoder, programFolder, outputPath));
  return line;
}

PcmLayout pcmLayoutOf(const convert::OutputLayout& layout) { return {layout.bits, layout.rate, layout.channels}; }

}  // namespace sondrel::test
