// The folders a session works with, worked out once: the program's own folder
// (bin/, skin/ and help/ sit beside the program), the data folder that holds
// qorv.ini, and the music folder where outputs go unless the user says
// otherwise.
#pragma once

#include <string>

namespace sondrel::session {

struct Folders {
  std::string program;  // ends with "/"
  std::string data;     // ends with "/"
  std::string music;    // ends with "/"

  std::string skin() const { return program + "skin"; }
  std::string help() const { return program + "help/index.html"; }

  // The running program's folders: the folder of its executable,
  // <Documents>/qorv/ and the desktop's music folder.
  static Folders ofThisProgram();
};

}  // namespace sondrel::session
