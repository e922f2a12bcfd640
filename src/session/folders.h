// The folders a session works with, worked out once: the program's own folder,
// where the encoder programs (bin/) and the shared data (skin/, help/, icons/) are, the
// data folder that holds qorv.ini, and the music folder where outputs go unless
// the user says otherwise.
#pragma once

#include <string>

namespace sondrel::session {

struct Folders {
  // The folders of a program in `program`, with its data and music folders.
  // The encoder and shared folders are found from `program`: a build tree
  // keeps bin/, skin/ and help/ beside the program, an installed copy keeps
  // them under lib/sondrel/ and share/sondrel/ of its prefix. Whatever is
  // beside the program wins; when neither place has them, the program's own
  // folder is named, so a failure shows the path a build tree would use.
  Folders(std::string program, std::string data, std::string music);

  std::string program;   // ends with "/"
  std::string data;      // ends with "/"
  std::string music;     // ends with "/"
  std::string encoders;  // holds bin/ with the encoder programs; ends with "/"
  std::string shared;    // holds skin/ and help/; ends with "/"

  std::string skin() const { return shared + "skin"; }
  std::string help() const { return shared + "help/index.html"; }
  // Sondrel's own icons, for what the desktop's theme lacks.
  std::string icons() const { return shared + "icons"; }

  // The running program's folders: the folder of its executable,
  // <Documents>/qorv/ and the desktop's music folder.
  static Folders ofThisProgram();
};

}  // namespace sondrel::session
