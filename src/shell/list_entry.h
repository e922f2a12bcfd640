// What adding one path to the file list comes to, worked out without touching
// the list: a finished row, a file that cannot be added and why, or a cue
// sheet (in a ".cue" file or in the file's tags) whose rows only the list's
// own thread may build. Reading many files this way runs on a pool of
// threads; the list then takes the entries in order.
#pragma once

#include <string>

#include "audio/engine.h"
#include "shell/decoders.h"
#include "shell/file_list.h"

namespace sondrel::shell {

struct ListEntry {
  enum class Kind {
    Missing,      // no regular file there: nothing is added, nothing said
    Row,          // `row` is ready to append
    Refused,      // the file cannot be added; `reason` says why (empty: not audio)
    CueSheet,     // a ".cue" file: its tracks become rows
    EmbeddedCue,  // an audio file that carries a cue sheet in its tags
    ListThread,   // a MIDI file: rendered with the engine's sound font, which the
                  // settings may change meanwhile, so it is read on the list's thread
  };
  Kind kind = Kind::Missing;
  std::string path;
  FileRow row;
  std::string reason;
  // The folder being added that this file was found in; empty for a file
  // added by itself. Naming patterns mirror the tree below it.
  std::string baseFolder;
};

// The row of a whole file with the information `info` read from it.
FileRow fileRowFor(const std::string& path, const StreamInfo& info);

// Reads `path` as adding a file does. `lookForCues` false takes a file with a
// sheet in its tags as a plain file. Off the list's thread (`onListThread`
// false) it is safe to call on several threads at once, and leaves a MIDI
// file to the list's thread.
ListEntry readListEntry(const audio::Engine& engine, const std::string& path, bool lookForCues,
                        bool onListThread = false);

}  // namespace sondrel::shell
