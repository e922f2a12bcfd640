// sondrel-cli: the converter without windows, on the same core as the GUI.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>
#include <unistd.h>

#include <map>
#include <optional>

#include "audio/engine.h"
#include "convert/converter.h"
#include "formats/file_info.h"
#include "formats/info_command.h"
#include "formats/tag_writer.h"
#include "playback/player.h"
#include "playback/split_table.h"
#include "session/session.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"

namespace {

int usage();

class TerminalPort : public sondrel::shell::UserPort {
 public:
  void showError(const std::string& text) override { std::cerr << text << '\n'; }
  void showInfo(const std::string& text) override { std::cerr << text << '\n'; }
  void setStatus(int, const std::string&) override {}
};

// A progress line on the terminal: the file and its percentage.
class TerminalProgress : public sondrel::convert::ProgressView {
 public:
  void setCaption(const std::string& caption) override { std::cerr << caption << '\n'; }
  void setFileLabel(const std::string& text) override {
    endLine();
    label_ = text;
  }
  void setFileProgress(int percent) override {
    if (!isatty(2) || percent == shown_) return;
    shown_ = percent;
    const int filled = std::clamp(percent, 0, 100) / 5;
    std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(20 - filled), ' ')
              << "] " << percent << "% " << label_ << std::flush;
    lineOpen_ = true;
  }
  void setTotalProgress(int) override {}
  int totalMaximum() const override { return maximum_; }
  void setTotalMaximum(int maximum) override { maximum_ = maximum; }
  bool isShowing() const override { return true; }
  void showProgress() override {}
  void endLine() {
    if (lineOpen_) std::cerr << '\n';
    lineOpen_ = false;
    shown_ = -1;
  }

 private:
  std::string label_;
  int maximum_ = 0;
  int shown_ = -1;
  bool lineOpen_ = false;
};

// Seconds as "90", "90.5" or "hh:mm:ss" (the last part may carry decimals);
// empty when the text is none of these.
std::optional<double> parseSeconds(const std::string& text) {
  double total = 0;
  size_t at = 0;
  int parts = 0;
  while (true) {
    const size_t colon = text.find(':', at);
    const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    const bool last = colon == std::string::npos;
    if (part.empty() || part.find_first_not_of(last ? "0123456789." : "0123456789") != std::string::npos)
      return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    total = total * 60 + value;
    if (++parts > 3) return std::nullopt;
    if (last) break;
    at = colon + 1;
  }
  return total;
}

// "A-B": the stretch from A to B seconds.
std::optional<std::pair<double, double>> parseStretch(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const auto from = parseSeconds(text.substr(0, dash));
  const auto to = parseSeconds(text.substr(dash + 1));
  if (!from || !to || !(*to > *from)) return std::nullopt;
  return std::make_pair(*from, *to);
}

// "T1,T2,...": whole seconds, as the split editor takes them.
std::optional<std::vector<int>> parseStamps(const std::string& text) {
  std::vector<int> stamps;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const auto seconds = parseSeconds(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!seconds || *seconds != std::floor(*seconds) || *seconds > 24 * 3600.0) return std::nullopt;
    stamps.push_back(static_cast<int>(*seconds));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return stamps;
}

int convertCommand(std::vector<std::string> args) {
  using sondrel::convert::OutputFormat;
  static const std::map<std::string, OutputFormat> kFormats = {
      {"wav", OutputFormat::Wav}, {"mp3", OutputFormat::Mp3},         {"wma", OutputFormat::Wma},
      {"ogg", OutputFormat::Ogg}, {"ape", OutputFormat::Ape},         {"flac", OutputFormat::Flac},
      {"wavpack", OutputFormat::WavPack}, {"mpc", OutputFormat::Mpc}, {"aac", OutputFormat::Aac}};
  std::optional<OutputFormat> format;
  bool toCue = false;  // the disc image with its sheet, as the CUE page says
  std::string out;
  std::vector<std::string> paths;
  std::optional<std::vector<int>> split;
  std::optional<std::pair<double, double>> stretch;
  bool keep = true;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--to" && i + 1 < args.size() && args[i + 1] == "cue") {
      toCue = true;
      ++i;
    } else if (args[i] == "--to" && i + 1 < args.size()) {
      auto it = kFormats.find(args[++i]);
      if (it == kFormats.end()) return usage();
      format = it->second;
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if ((args[i] == "--split" || args[i] == "--select" || args[i] == "--except") && (split || stretch)) {
      return usage();  // one cut at a time
    } else if (args[i] == "--split" && i + 1 < args.size()) {
      split = parseStamps(args[++i]);
      if (!split) {
        std::cerr << "--split takes time-stamps in whole seconds or hh:mm:ss, separated by commas\n";
        return 2;
      }
    } else if ((args[i] == "--select" || args[i] == "--except") && i + 1 < args.size()) {
      keep = args[i] == "--select";
      stretch = parseStretch(args[i + 1]);
      if (!stretch) {
        std::cerr << args[i] << " takes A-B, seconds from A to a later B\n";
        return 2;
      }
      ++i;
    } else {
      paths.push_back(args[i]);
    }
  }
  if ((!format && !toCue) || paths.empty()) return usage();

  // The front end outlives the session that talks through it.
  TerminalPort port;
  TerminalProgress progress;
  sondrel::session::Session session;
  session.attach(&port, &progress);
  session.settings().load();
  session.addPaths(paths);
  auto& converter = session.converter();
  if (!out.empty()) {
    std::error_code ec;
    converter.setOutputFolder(std::filesystem::absolute(out, ec).lexically_normal().string());
  }
  const auto& list = session.fileList();
  const int rows = list.rowCount();
  if (toCue) {
    converter.ConvertToCue();
    progress.endLine();
    for (const auto& output : converter.outputs()) std::cout << output << '\n';
    return rows > 0 && converter.failures() == 0 && !converter.outputs().empty() ? 0 : 1;
  }
  if (!split && !stretch) {
    converter.ConvertChecked(*format);
    progress.endLine();
    for (const auto& output : converter.outputs()) std::cout << output << '\n';
    return rows > 0 && converter.failures() == 0 && static_cast<int>(converter.outputs().size()) == rows ? 0 : 1;
  }
  // A cut or a split, row by row, as the window does it for its one row.
  bool allDone = rows > 0;
  for (int row = 0; row < rows; ++row) {
    const sondrel::shell::TAudioItem& item = *list.row(row).item;
    size_t expected = 1;
    if (split) {
      // The same checks as the split editor's, against this row's length.
      sondrel::playback::SplitTable table;
      table.reset(item.rowKind == sondrel::shell::RowKind::CueTrack ? item.trackLength : item.duration);
      bool usable = true;
      for (int stamp : *split) {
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
      converter.ConvertSplit(row, table.tickedStamps(), *format);
    } else {
      converter.ConvertPart(row, stretch->first, stretch->second, keep, *format);
    }
    progress.endLine();
    for (const auto& output : converter.outputs()) std::cout << output << '\n';
    if (converter.failures() != 0 || converter.outputs().size() != expected) allDone = false;
  }
  return allDone ? 0 : 1;
}

// Changes the fields given on the command line in the tag the property
// window's Apply would write, keeping the others as the file has them.
int tagCommand(const std::vector<std::string>& args) {
  std::string path;
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    static const std::vector<std::string> kOptions = {"--title", "--artist", "--album", "--year",
                                                      "--genre", "--comment", "--track"};
    if (std::find(kOptions.begin(), kOptions.end(), args[i]) != kOptions.end() && i + 1 < args.size()) {
      given[args[i]] = args[i + 1];
      ++i;
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  namespace formats = sondrel::formats;
  const formats::FileInfo info = formats::buildFileInfo(path, formats::typeTextOf(path));
  if (info.target < 0 || !info.tagsEditable) {
    std::cerr << path << ": no tag of this file can be written\n";
    return 1;
  }
  formats::TagWrite write;
  write.values = info.tags;
  auto take = [&](const char* option, std::string& field) {
    if (auto it = given.find(option); it != given.end()) field = it->second;
  };
  take("--title", write.values.title);
  take("--artist", write.values.artist);
  take("--album", write.values.album);
  take("--year", write.values.year);
  take("--genre", write.values.genre);
  take("--comment", write.values.comment);
  if (auto it = given.find("--track"); it != given.end()) {
    char* end = nullptr;
    const unsigned long track = std::strtoul(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end != '\0' || track > 65535) {
      std::cerr << "--track takes a number from 0 to 65535\n";
      return 2;
    }
    write.track = static_cast<unsigned>(track);
  }
  const std::string failure = formats::writeTags(info.target, path, write);
  if (!failure.empty()) {
    std::cerr << failure << '\n';
    return 1;
  }
  return 0;
}

// "hh:nn:ss", as the position bar writes it.
std::string clockText(double seconds) {
  const auto s = static_cast<long>(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

// Plays the rows one after another through the same player as the window,
// with the effects of the settings, and shows the position; Ctrl-C stops.
int playCommand(const std::vector<std::string>& paths) {
  if (paths.empty()) return usage();
  // Ctrl-C is waited for rather than handled: blocked here, before any
  // thread starts, it reaches only the wait below.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);

  TerminalPort port;
  sondrel::session::Session session;
  session.attach(&port, nullptr);
  session.settings().load();
  if (session.engine().initOutput() != sondrel::audio::OutputState::Device)
    std::cerr << "No sound device: playing silently\n";
  session.addPaths(paths);
  auto& player = session.player();
  bool rowEnded = false;
  player.setEndHandler([&rowEnded] { rowEnded = true; });
  const bool showPosition = isatty(2);
  const auto& list = session.fileList();
  int failures = 0;
  for (int row = 0; row < list.rowCount(); ++row) {
    rowEnded = false;
    if (!player.PlayItem(row)) {
      ++failures;
      continue;
    }
    std::cout << list.row(row).caption << std::endl;
    const std::string length = clockText(player.bytesToSeconds(player.lengthBytes()));
    while (!rowEnded) {
      timespec tick{0, 100'000'000};
      if (sigtimedwait(&interrupt, nullptr, &tick) == SIGINT) {
        player.StopPlayback();
        if (showPosition) std::cerr << '\n';
        return 130;
      }
      player.runPending();
      if (showPosition)
        std::cerr << "\r" << clockText(player.bytesToSeconds(player.position())) << " / " << length << std::flush;
    }
    if (showPosition) std::cerr << '\n';
  }
  player.StopPlayback();
  return list.rowCount() > 0 && failures == 0 ? 0 : 1;
}

int usage() {
  std::cerr << "usage: sondrel-cli list PATH...\n"
               "       sondrel-cli convert --to wav|mp3|wma|ogg|ape|flac|wavpack|mpc|aac|cue [--out DIR]\n"
               "                           [--split T1,T2,... | --select A-B | --except A-B] PATH...\n"
               "       sondrel-cli play PATH...\n"
               "       sondrel-cli info FILE\n"
               "       sondrel-cli tag FILE [--title T] [--artist A] [--album B] [--year Y] [--genre G]\n"
               "                           [--comment C] [--track N]\n"
      ;
  return 2;
}

// Adds every path as the GUI does for its command line and folders, and prints
// one line per row: caption, length, size, type and information, tab-separated.
int listCommand(const std::vector<std::string>& paths) {
  TerminalPort port;
  sondrel::session::Session session;
  session.attach(&port, nullptr);
  session.addPaths(paths);
  const auto& list = session.fileList();
  for (int i = 0; i < list.rowCount(); ++i) {
    const auto& row = list.row(i);
    std::cout << row.caption << '\t' << row.lengthText << '\t' << row.sizeText << '\t' << row.typeText << '\t'
              << row.infoText << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "list") return listCommand(args);
  if (command == "convert") return convertCommand(args);
  if (command == "tag") return tagCommand(args);
  if (command == "play") return playCommand(args);
  if (command == "info" && args.size() == 1) return sondrel::formats::runInfoCommand(args[0], std::cout);
  return usage();
}
