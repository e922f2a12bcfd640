// list and info: what the program sees in files, without changing them.
#include <iostream>

#include "app/commands.h"
#include "app/path_check.h"
#include "app/terminal.h"
#include "formats/info_command.h"
#include "session/session.h"
#include "shell/file_list.h"

namespace sondrel::app {
namespace {

// A column as one piece of one line: a tab or a line break in a name would
// split it, so they are written as \t, \n and \r, and a backslash as \\.
std::string listField(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Adds every path as the GUI does for its command line and folders, and prints
// one line per row: caption, length, size, type and information, tab-separated.
int listCommand(const CommandLine& line) {
  const CheckedPaths paths = checkPaths(line.operands(), std::cerr);
  TerminalPort port;
  session::Session session;
  session.attach(&port, nullptr);
  session.addPaths(paths.usable);
  const auto& list = session.fileList();
  const bool anyRefused = reportRefusedFiles(list, std::cerr);
  for (int i = 0; i < list.rowCount(); ++i) {
    const auto& row = list.row(i);
    std::cout << listField(row.caption) << '\t' << listField(row.lengthText) << '\t' << listField(row.sizeText) << '\t'
              << listField(row.typeText) << '\t' << listField(row.infoText) << '\n';
  }
  return paths.anyUnusable || anyRefused ? 1 : 0;
}

int infoCommand(const CommandLine& line) {
  const std::string& path = line.operands().front();
  const bool usable = !checkPaths({path}, std::cerr).anyUnusable;
  const int code = formats::runInfoCommand(path, std::cout);
  return usable ? code : 1;
}

}  // namespace sondrel::app
