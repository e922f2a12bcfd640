// What a container's own header says about the file's size: enough to tell a
// stream that ends early because its file was cut off from one whose header
// never knew its length, or stated it wrongly while every byte is there.
#pragma once

#include <string>

namespace sondrel::audio {

// A WAV file written through a pipe: its data chunk states no size (0 or
// 0xFFFFFFFF), so its audio runs to the end of the file.
bool wavLengthUnstated(const std::string& path);

// An ASF file that holds every byte and every data packet its header counts.
// Broadcast files state neither and are never taken as whole.
bool asfFileIsWhole(const std::string& path);

}  // namespace sondrel::audio
