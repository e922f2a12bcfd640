// Checks that a tag library's edit of a copy left the audio alone: the media
// bytes of the edited file equal the original's and are found where the
// file's own tables say they are. A library that could not write all of its
// file (a full disk) or moved the media without mending its tables is caught
// before the copy replaces the original.
#pragma once

#include "formats/input_file.h"

namespace sondrel::formats {

// MP4 family: every top-level media data box ("mdat") holds the same bytes
// in the same order, and every chunk offset of every track points at the
// same place inside them as before.
bool mp4MediaUnchanged(InputFile& original, InputFile& edited);

// ASF (WMA): everything after the header object (the data object and the
// indexes) is the same, byte for byte.
bool asfMediaUnchanged(InputFile& original, InputFile& edited);

}  // namespace sondrel::formats
