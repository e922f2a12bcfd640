// The commands of sondrel-cli, each given its parsed command line; each
// returns the program's exit code: 0 when every file succeeded, 1 when any
// failed, 2 for a usage error.
#pragma once

#include "app/command_line.h"

namespace sondrel::app {

int listCommand(const CommandLine& line);
int infoCommand(const CommandLine& line);
int convertCommand(const CommandLine& line);
int tagCommand(const CommandLine& line);
int playCommand(const CommandLine& line);

}  // namespace sondrel::app
