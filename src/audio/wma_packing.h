// How a Windows Media Audio stream is laid into ASF packets so that the file
// carries the bit rate the user chose. FFmpeg's ASF muxer never splits an
// audio superframe across packets and adds a payload header to each one, so
// with its default 3200-byte packets a 1857-byte superframe (320 kbit/s) fills
// one packet alone and the rest is padding; and at low rates the payload
// headers alone add a tenth to the file.
#pragma once

#include <optional>

namespace sondrel::audio {

struct WmaPacking {
  int encoderBitRate = 0;  // what the encoder is asked for, headers left out
  int packetSize = 0;      // ASF packet bytes: whole superframes, no padding
};

// The packing for `targetBitRate` (bits per second of the whole data stream)
// at this layout; none when the encoder cannot open at this layout.
std::optional<WmaPacking> wmaPackingFor(int targetBitRate, int sampleRate, int channels);

}  // namespace sondrel::audio
