// How long the audio in a written file lasts, from its container's packets
// and without decoding them: the cheap check that an encoder wrote everything
// it was given, and that what it wrote is a file FFmpeg can open at all.
#pragma once

#include <string>

namespace sondrel::audio {

// Packets say where they start but not always how long they last (a
// Monkey's Audio frame), and the last one of a file may be padded (a
// Musepack packet holds 64 frames however few are used): the audio ends
// somewhere in the last packet.
struct MediaLength {
  bool ok = false;
  std::string error;  // why not, when not ok
  double atLeast = 0;  // seconds to the start of the last packet
  double atMost = 0;   // seconds to the end of the last packet
};

// Opens `path` with the demuxers of the formats Sondrel writes and reads the
// time stamps of its audio packets.
MediaLength measureMediaLength(const std::string& path);

}  // namespace sondrel::audio
