// The Vorbis comments of Ogg Opus files (the OpusTags packet) written through
// TagLib: what a converted Opus file gets of its source's tags.
#pragma once

#include <optional>
#include <string>

#include "formats/tag_summary.h"
#include "formats/tag_writer.h"

namespace sondrel::formats {

// Whether `path` holds an Ogg Opus stream.
bool isOpusFile(const std::string& path);

// Writes the six fields (and the track number) into the comments of `path`,
// keeping its other comments (the encoder's, pictures, gains). With
// `startFrom` set, every comment of that Opus file comes along first. Empty
// on success, else the message for the user.
std::string writeOpusComments(const std::string& path, const TagWrite& write);

}  // namespace sondrel::formats
