/*
 * Parses sondrel-cli's arguments in two passes of QCommandLineParser. The first pass takes the
 * program's own --help and --version up to the first positional argument. The second parses the
 * rest against the one command named, whose options, operand limits and help text come from a
 * table built once. Arguments pass into Qt through argumentText and out through argumentBytes, so
 * file names that are not UTF-8 survive byte for byte. The result is a ParsedCommandLine holding
 * text to print, a usage message with the command it concerns, or a CommandLine to run; usageError
 * turns a message into stderr text and exit code 2.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "app/argument_text.h"

namespace sondrel::app {
namespace {

constexpr const char* kProgram = "sondrel-cli";

// Shared by convert and play; its value is CONTROL=VALUE as one string.
const OptionDef kSetOption{"set", "CONTROL=VALUE",
                           "change one setting of the profile for this run only; repeatable"};
// Kept out of every command's option list: commandHelp appends it, and parseCommand registers
// -h/--help itself.
const OptionDef kHelpOption{"help", "", "show this help and exit"};

std::vector<CommandDef> makeCommandDefs() {
  std::vector<CommandDef> defs;
  defs.push_back({"list", "PATH...", "print one line per row of the list the paths make",
                  "Adds the files, and the folders with their subfolders, as the desktop program's list\n"
                  "does, and prints one tab-separated line per row: name, length, size, type and\n"
                  "information.",
                  {}});
  defs.push_back({"convert",
                  "--to FORMAT [OPTION...] PATH...",
                  "convert the files, folders and cue sheets to one format",
                  "Converts every row the paths make with the settings of the profile file, and prints\n"
                  "the path of each output on a line of its own.",
                  {{"to", "FORMAT", "wav, mp3, wma, ogg, ape, flac, wavpack, mpc, aac or opus; cue for one disc image"},
                   {"out", "DIR", "write the outputs into DIR rather than the settings' output folder"},
                   {"split", "T1,T2,...", "cut each file at these times (seconds or hh:mm:ss) into Track1, ..."},
                   {"select", "A-B", "keep only the stretch from A to B seconds"},
                   {"except", "A-B", "keep all but the stretch from A to B seconds"},
                   {"jobs", "N", "convert N files at once, 1 to 64 (the setting spinjobs)"},
                   {"verify", "", "check each lossless output against its source (the setting cverify)"},
                   {"pattern", "PATTERN",
                    "name the outputs by PATTERN, e.g. '<artist>/<album>/<track> - <title>' (epattern)"},
                   {"replaygain", "", "write ReplayGain track and album gains (the setting creplaygain)"},
                   {"update", "", "convert only what has no output newer than itself (the setting cupdate)"},
                   kSetOption}});
  defs.push_back({"info", "FILE", "print the stream, tags, information and tag target of a file",
                  "Prints one \"field: value\" line for each property of FILE's stream, each field of its\n"
                  "tags, the property window's information text and the tag it would write.",
                  {},
                  1,
                  1});
  defs.push_back({"tag",
                  "[OPTION...] FILE",
                  "change the given tag fields of a file",
                  "Changes only the fields given, in the tag the property window would write, and keeps\n"
                  "the others as the file has them.",
                  {{"title", "TEXT", "the title"},
                   {"artist", "TEXT", "the artist"},
                   {"album", "TEXT", "the album"},
                   {"year", "TEXT", "the year"},
                   {"genre", "TEXT", "the genre"},
                   {"comment", "TEXT", "the comment"},
                   {"track", "N", "the track number, 0 to 65535"}},
                  1,
                  1});
  defs.push_back({"play", "[--set CONTROL=VALUE]... PATH...", "play the rows one after another",
                  "Plays each row the paths make in turn through the sound device, with the effects of\n"
                  "the settings, and prints each row's name as it starts; Ctrl-C stops.",
                  {kSetOption}});
  return defs;
}

// Only help gets the short form; a value name follows the flag, as in "--to FORMAT".
std::string optionLabel(const OptionDef& option) {
  std::string label = option.name == "help" ? "-h, --help" : "--" + option.name;
  if (!option.valueName.empty()) label += " " + option.valueName;
  return label;
}

// For example: "sondrel-cli info FILE".
std::string usageLine(const CommandDef& command) { return std::string(kProgram) + " " + command.name + " " + command.synopsis; }

// Every option's help starts two spaces past the longest label. In convert that label is "--set
// CONTROL=VALUE" (19 characters), so "--to FORMAT" (11) is followed by 10 spaces.
std::string commandHelp(const CommandDef& command) {
  std::ostringstream text;
  text << "usage: " << usageLine(command) << "\n\n" << command.description << "\n\nOptions:\n";
  std::vector<OptionDef> options = command.options;
  options.push_back(kHelpOption);
  size_t width = 0;
  for (const auto& option : options) width = std::max(width, optionLabel(option).size());
  for (const auto& option : options) {
    const std::string label = optionLabel(option);
    text << "  " << label << std::string(width - label.size() + 2, ' ') << option.help << '\n';
  }
  return text.str();
}

std::string programHelp() {
  std::ostringstream text;
  text << "usage: " << kProgram << " COMMAND [OPTION...] ARGUMENT...\n"
       << "       " << kProgram << " --help | --version\n\n"
       << "Converts, plays, tags and inspects audio files without a window, with the settings\n"
       << "of the desktop program.\n\nCommands:\n";
  // Command names are padded to 10 columns, so "convert" (7 letters) gets 3 spaces before its
  // summary.
  for (const auto& command : commandDefs())
    text << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary << '\n';
  text << "\nOptions:\n"
       << "  -h, --help   show this help and exit\n"
       << "  --version    print the program's name and version and exit\n\n"
       << "'" << kProgram << " COMMAND --help' shows the options of one command.\n";
  return text.str();
}

// One-letter names are shown with one dash and longer ones with two, such as "-x" or "--xyz".
std::string optionText(const QString& name) {
  return (name.size() == 1 ? "-" : "--") + argumentBytes(name);
}

// Qt says "Missing value after '--to'."; our messages start small and end bare.
std::string parserError(const QCommandLineParser& parser) {
  // An unknown option gets our own message, naming only the first one Qt found.
  if (!parser.unknownOptionNames().isEmpty())
    return "unknown option '" + optionText(parser.unknownOptionNames().first()) + "'";
  std::string text = parser.errorText().toStdString();
  // "Missing value after '--to'." becomes "missing value after '--to'".
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// A null command marks a program-level problem, for which usageError lists every command's usage.
ParsedCommandLine usageProblem(std::string message, const CommandDef* command) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::UsageError;
  parsed.text = std::move(message);
  parsed.command = command;
  return parsed;
}

ParsedCommandLine printed(std::string text) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::Print;
  parsed.text = std::move(text);
  return parsed;
}

// A fresh parser knows only this command's options. Single-dash words count as long options, so
// "-to" is read as "--to". The program name goes first because parse() skips the first element.
ParsedCommandLine parseCommand(const CommandDef& command, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(QCommandLineOption(QStringList{"h", "help"}, {}));
  for (const auto& option : command.options)
    parser.addOption(QCommandLineOption(QString::fromStdString(option.name), {},
                                        QString::fromStdString(option.valueName)));
  QStringList withName{QString::fromLatin1(kProgram)};
  withName += arguments;
  const bool parsedWell = parser.parse(withName);
  // Help is checked before parse errors, so "--help" wins even next to a bad option.
  if (parser.isSet("help")) return printed(commandHelp(command));
  if (!parsedWell) return usageProblem(parserError(parser), &command);

  // An option without a value gets exactly one empty string when given, however often it is
  // repeated. A valued option keeps every value in order.
  std::map<std::string, std::vector<std::string>> values;
  for (const auto& option : command.options) {
    const QString name = QString::fromStdString(option.name);
    if (!parser.isSet(name)) continue;
    auto& given = values[option.name];
    if (option.valueName.empty()) given.emplace_back();
    for (const QString& value : parser.values(name)) given.push_back(argumentBytes(value));
  }
  std::vector<std::string> operands;
  for (const QString& operand : parser.positionalArguments()) operands.push_back(argumentBytes(operand));
  // The missing operand is named from the last word of the synopsis with any "..." cut off, as in
  // "convert needs a PATH" or "info needs a FILE".
  if (static_cast<int>(operands.size()) < command.minOperands) {
    std::string operand = command.synopsis.substr(command.synopsis.find_last_of(' ') + 1);
    if (operand.ends_with("...")) operand.resize(operand.size() - 3);
    return usageProblem(command.name + " needs a " + operand, &command);
  }
  // A negative maximum means no limit. The message names the first operand past the limit, so
  // "info a b" reports 'b'.
  if (command.maxOperands >= 0 && static_cast<int>(operands.size()) > command.maxOperands)
    return usageProblem("unexpected argument '" + operands[static_cast<size_t>(command.maxOperands)] + "'", &command);

  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::Run;
  parsed.command = &command;
  parsed.line = CommandLine(&command, std::move(values), std::move(operands));
  return parsed;
}

}  // namespace

// Built on first use and kept for the program's life, so the CommandDef pointers in results stay
// valid.
const std::vector<CommandDef>& commandDefs() {
  static const std::vector<CommandDef> defs = makeCommandDefs();
  return defs;
}

CommandLine::CommandLine(const CommandDef* command, std::map<std::string, std::vector<std::string>> values,
                         std::vector<std::string> operands)
    : command_(command), values_(std::move(values)), operands_(std::move(operands)) {}

// Returns a copy, or an empty vector for an option not given.
std::vector<std::string> CommandLine::values(const std::string& option) const {
  const auto it = values_.find(option);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

// The last of repeated values wins. A flag yields an empty string, and an option not given yields
// nullopt.
std::optional<std::string> CommandLine::value(const std::string& option) const {
  const auto it = values_.find(option);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

// argv[0] is replaced by the program's own name, which the parser skips.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
  QStringList arguments{QString::fromLatin1(kProgram)};
  for (int i = 1; i < argc; ++i) arguments.push_back(argumentText(argv[i]));

  // The program's own options come before the command; everything from the
  // command on is the command's to parse.
  QCommandLineParser program;
  program.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Parsing stops at the first positional argument, so in "convert --help" the help belongs to the
  // command, while in "--help convert" it belongs to the program.
  program.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  program.addOption(QCommandLineOption(QStringList{"h", "help"}, {}));
  program.addOption(QCommandLineOption(QStringLiteral("version"), {}));
  const bool parsedWell = program.parse(arguments);
  QStringList rest = program.positionalArguments();
  // --version is answered before any parse error or command is looked at.
  if (program.isSet("version")) return printed(std::string(kProgram) + " " + SONDREL_VERSION + "\n");
  // Help with no command prints the program's help; with a command, that command's help is printed
  // below.
  if (rest.isEmpty() && program.isSet("help")) return printed(programHelp());
  if (!parsedWell) return usageProblem(parserError(program), nullptr);
  if (rest.isEmpty()) return usageProblem("no command given", nullptr);

  // The command name is compared as the original bytes.
  const std::string name = argumentBytes(rest.takeFirst());
  const auto& defs = commandDefs();
  const auto command = std::find_if(defs.begin(), defs.end(), [&](const CommandDef& d) { return d.name == name; });
  if (command == defs.end()) return usageProblem("unknown command '" + name + "'", nullptr);
  if (program.isSet("help")) return printed(commandHelp(*command));
  return parseCommand(*command, rest);
}

// Writes to stderr. Without a command it lists every command's usage, the first after "usage: "
// and the rest indented to line up with it.
int usageError(const std::string& message, const CommandDef* command) {
  std::cerr << kProgram << ": " << message << '\n';
  if (command) {
    std::cerr << "usage: " << usageLine(*command) << '\n'
              << "Try '" << kProgram << " " << command->name << " --help' for more information.\n";
  } else {
    const char* lead = "usage: ";
    for (const auto& each : commandDefs()) {
      std::cerr << lead << usageLine(each) << '\n';
      lead = "       ";
    }
    std::cerr << "Try '" << kProgram << " --help' for more information.\n";
  }
  return 2;
}

}  // namespace sondrel::app
