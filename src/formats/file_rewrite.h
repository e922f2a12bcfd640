// How tag writers change a user's file without risking it: the new contents
// are made whole in a new file beside it, flushed to the disk, and put in the
// original's place in one step. Whatever stops the program, the file is the
// old one or the new one.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "formats/input_file.h"

namespace sondrel::formats {

// Writes the file's new contents: gets the original opened for reading and
// the new file's stream; false abandons the change.
using ContentWriter = std::function<bool(InputFile& original, std::ostream& out)>;

// Replaces the contents of `path` with what `write` makes. The file keeps its
// owner, group and permissions (and its hard links); a symbolic link is
// followed, not replaced. False when anything fails, the original untouched,
// with the reason for the user in `why` when given.
bool rewriteFile(const std::string& path, const ContentWriter& write, std::string* why = nullptr);

// For libraries that edit a file themselves: they get a copy of the file by a
// path, `edit` changes it there, and `check` compares the original with the
// edited copy before the copy replaces the original as rewriteFile does.
bool editCopyThenReplace(const std::string& path, const std::function<bool(const std::string& copyPath)>& edit,
                         const std::function<bool(InputFile& original, InputFile& edited)>& check,
                         std::string* why = nullptr);

// Copies bytes [from, to) of `in` to `out`.
bool copyRange(InputFile& in, int64_t from, int64_t to, std::ostream& out);

}  // namespace sondrel::formats
