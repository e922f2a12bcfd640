#include <atomic>
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/path_check.h"
#include "app/setting_overrides.h"
#include "app/stop_signals.h"
#include "app/terminal.h"
#include "app/time_stamps.h"
#include "convert/converter.h"
#include "playback/split_table.h"
#include "session/session.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"

namespace sondrel::app {
namespace {

using convert::OutputFormat;

// One of --split, --select and --except, read from the command line.
struct Cut {
  std::optional<std::vector<int>> split;
  std::optional<std::pair<double, double>> stretch;
  bool keep = true;  // --select keeps the stretch, --except the rest
};

// The outputs go to stdout, one path a line, for a script to read; the ones
// checked against what was fed to their encoder are named on stderr, beside
// the messages of the ones that failed the check.
void printOutputs(const convert::Converter& converter) {
  for (const auto& output : converter.outputs()) std::cout << output << '\n';
  for (const auto& output : converter.verifiedOutputs()) std::cerr << "verified: " << output << '\n';
}

// A cut or a split, row by row, as the window does it for its one row.
bool convertCuts(session::Session& session, TerminalProgress& progress, const Cut& cut, OutputFormat format) {
  auto& converter = session.converter();
  // One command of the user: no file overwrites another's tracks.
  const convert::Converter::Run run(converter);
  const auto& list = session.fileList();
  const int rows = list.rowCount();
  bool allDone = rows > 0;
  for (int row = 0; row < rows && !converter.aborted(); ++row) {
    const shell::TAudioItem& item = *list.row(row).item;
    size_t expected = 1;
    if (cut.split) {
      // The same checks as the split editor's, against this row's length.
      playback::SplitTable table;
      table.reset(item.rowKind == shell::RowKind::CueTrack ? item.trackLength : item.duration);
      bool usable = true;
      for (int stamp : *cut.split) {
        const auto refusal = table.add(stamp);
        if (refusal.refused) {
          const std::string why = refusal.message.empty() ? "time-stamp:0" : refusal.message;
          std::cerr << list.row(row).caption << ": " << why << '\n';
          usable = false;
          break;
        }
      }
      if (!usable) {
        allDone = false;
        continue;
      }
      expected = table.tickedStamps().size() + 1;
      converter.ConvertSplit(row, table.tickedStamps(), format);
    } else {
      converter.ConvertPart(row, cut.stretch->first, cut.stretch->second, cut.keep, format);
    }
    progress.endLine();
    printOutputs(converter);
    if (converter.failures() != 0 || converter.outputs().size() != expected) allDone = false;
  }
  return allDone;
}

}  // namespace

int convertCommand(const CommandLine& line) {
  const CommandDef& command = line.command();
  const auto to = line.value("to");
  if (!to) return usageError("convert needs --to FORMAT", &command);
  const bool toCue = *to == "cue";  // the disc image with its sheet, as the CUE page says
  const auto format = convert::formatNamed(*to);
  if (!toCue && !format) {
    std::string names;
    for (const auto& f : convert::kFormatNames) names += std::string(f.cliName) + ", ";
    return usageError("--to takes " + names + "or cue, not '" + *to + "'", &command);
  }

  Cut cut;
  const size_t cuts = line.values("split").size() + line.values("select").size() + line.values("except").size();
  if (cuts > 1) return usageError("one of --split, --select and --except at a time", &command);
  if (const auto stamps = line.value("split")) {
    cut.split = parseStamps(*stamps);
    if (!cut.split)
      return usageError("--split takes time-stamps in whole seconds or hh:mm:ss, separated by commas", &command);
  }
  for (const char* option : {"select", "except"}) {
    if (const auto stretch = line.value(option)) {
      cut.keep = std::string(option) == "select";
      cut.stretch = parseStretch(*stretch);
      if (!cut.stretch) return usageError(std::string("--") + option + " takes A-B, seconds from A to a later B", &command);
    }
  }
  const auto out = line.value("out");
  if (out && out->empty()) return usageError("--out takes a folder", &command);
  if ((cut.split || cut.stretch) && toCue) return usageError("--to cue makes one image; it takes no cut", &command);

  // A signal stops the files being written and removes what they left
  // unfinished; the outputs already complete stay and are printed.
  std::atomic<convert::Converter*> running = nullptr;
  StopSignals signals([&running](int) {
    if (convert::Converter* converter = running) converter->abort();
  });
  // The front end outlives the session that talks through it.
  TerminalPort port;
  TerminalProgress progress;
  session::Session session;
  session.attach(&port, &progress);
  settings::SettingsModel& settings = session.settings();
  settings.load();
  if (const auto problem = applySettingOverrides(settings, line.values("set"))) return usageError(*problem, &command);
  if (const auto jobs = line.value("jobs")) {
    if (const auto problem = applySetting(settings, "spinjobs", *jobs))
      return usageError("--jobs " + *jobs + ": " + *problem, &command);
  }
  if (line.isSet("verify")) settings.setCheck("cverify", true);
  if (const auto pattern = line.value("pattern")) {
    if (pattern->empty() || !settings.setText("epattern", *pattern))
      return usageError("--pattern takes a pattern of at most 255 characters on one line", &command);
    settings.setList("namecom", 2);
  }
  if (line.isSet("replaygain")) settings.setCheck("creplaygain", true);
  if (line.isSet("update")) settings.setCheck("cupdate", true);

  const CheckedPaths paths = checkPaths(line.operands(), std::cerr);
  session.addPaths(paths.usable);
  const bool anyRefused = reportRefusedFiles(session.fileList(), std::cerr);
  auto& converter = session.converter();
  running = &converter;
  if (signals.received()) converter.abort();
  if (out) {
    std::error_code ec;
    converter.setOutputFolder(std::filesystem::absolute(*out, ec).lexically_normal().string());
  }
  const int rows = session.fileList().rowCount();
  bool allDone = false;
  if (toCue) {
    converter.ConvertToCue();
    progress.endLine();
    printOutputs(converter);
    allDone = rows > 0 && converter.failures() == 0 && !converter.outputs().empty();
  } else if (!cut.split && !cut.stretch) {
    converter.ConvertChecked(*format);
    progress.endLine();
    printOutputs(converter);
    const int upToDate = converter.upToDateCount();
    if (settings.check("cupdate"))
      std::cerr << converter.outputs().size() << " converted, " << upToDate << " up to date\n";
    allDone = rows > 0 && converter.failures() == 0 &&
              static_cast<int>(converter.outputs().size()) + upToDate == rows;
  } else {
    allDone = convertCuts(session, progress, cut, *format);
  }
  running = nullptr;
  if (signals.received()) {
    std::cerr << "Stopped by " << signals.name() << ": files not finished were removed\n";
    return signals.exitCode();
  }
  return allDone && !paths.anyUnusable && !anyRefused ? 0 : 1;
}

}  // namespace sondrel::app
