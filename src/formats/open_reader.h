// Picks the reader for a file by its extension, as the property window does,
// and reads the file with it.
#pragma once

#include <memory>
#include <string>

#include "formats/audio_file_reader.h"

namespace sondrel::formats {

// The reader after reading the file, with every tag a viewer of the file
// shows; nothing when no reader takes the extension or the reader could not
// read the file. The stream may still be invalid: ask Valid().
std::unique_ptr<AudioFileReader> openReader(const std::string& path);

}  // namespace sondrel::formats
