// sondrel-cli: the converter without windows, on the same core as the GUI.
#include <iostream>

#include "app/command_line.h"
#include "app/commands.h"

int main(int argc, char** argv) {
  using namespace sondrel::app;
  // The outcome is one of three: text to print, a usage error, or a command to run.
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Print:
      std::cout << parsed.text;
      // Exits with 1 if help or version text cannot be written out.
      return std::cout.flush() ? 0 : 1;
    case ParsedCommandLine::Outcome::UsageError:
      // usageError reports the message and always returns 2.
      return usageError(parsed.text, parsed.command);
    case ParsedCommandLine::Outcome::Run:
      break;
  }
  const CommandLine& line = parsed.line;
  const std::string& command = line.command().name;
  if (command == "list") return listCommand(line);
  if (command == "convert") return convertCommand(line);
  if (command == "info") return infoCommand(line);
  if (command == "tag") return tagCommand(line);
  // parseCommandLine only yields Run for a name from commandDefs, so the one name left here is
  // play.
  return playCommand(line);
}
