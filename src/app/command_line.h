// What sondrel-cli is asked to do: the commands with their options, parsed by
// QCommandLineParser, and the help and usage texts made from the same table,
// so that what is accepted and what is documented cannot part.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::app {

struct OptionDef {
  std::string name;       // long name, without the dashes
  std::string valueName;  // empty for a switch
  std::string help;
};

struct CommandDef {
  std::string name;
  std::string synopsis;  // what follows the command's name in a usage line
  std::string summary;   // one line for the program's help
  std::string description;
  std::vector<OptionDef> options;  // --help comes with every command
  int minOperands = 1;
  int maxOperands = -1;  // -1: no limit
};

const std::vector<CommandDef>& commandDefs();

// A command with its options and operands, as given.
class CommandLine {
 public:
  CommandLine() = default;
  CommandLine(const CommandDef* command, std::map<std::string, std::vector<std::string>> values,
              std::vector<std::string> operands);

  const CommandDef& command() const { return *command_; }
  bool isSet(const std::string& option) const { return values_.count(option) != 0; }
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> values(const std::string& option) const;
  // The last value given.
  std::optional<std::string> value(const std::string& option) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  const CommandDef* command_ = nullptr;
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
};

struct ParsedCommandLine {
  enum class Outcome {
    Run,         // `line` holds the command to run
    Print,       // `text` is the help or version asked for, for stdout
    UsageError,  // `text` says what is wrong; `line` may name the command
  };
  Outcome outcome = Outcome::UsageError;
  std::string text;
  const CommandDef* command = nullptr;
  CommandLine line;
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

// Writes the message, the usage of `command` (of every command when null)
// and where to find help to stderr; returns the exit code of usage errors.
int usageError(const std::string& message, const CommandDef* command = nullptr);

}  // namespace sondrel::app
