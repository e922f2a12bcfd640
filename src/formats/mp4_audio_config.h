// The decoder configuration of an AAC stream in an MP4 file. Its sample
// entry's channel count is a fixed 2 in the ISO form FFmpeg and others write;
// the true count is in the AudioSpecificConfig of the entry's esds box.
#pragma once

#include <optional>
#include <string>

namespace sondrel::formats {

// Channels the first AAC track decodes to, as its AudioSpecificConfig states
// them; nothing when the file holds none or leaves the count to a program
// configuration element.
std::optional<int> mp4AacChannels(const std::string& path);

}  // namespace sondrel::formats
