/*
 * Base pieces shared by the readers: opening a file records its size, and the default shown bit
 * rate is that size over Duration(), so 5,000,000 bytes over 250 s give 160 kbit/s, and a duration
 * that is not positive gives 0.
 */
#include "formats/audio_file_reader.h"

#include <cmath>

#include "formats/rounded.h"

namespace sondrel::formats {

int AudioFileReader::displayBitRate() const {
  const double seconds = Duration();
  return seconds > 0 ? roundedInt(double(fileSize_) * 8 / seconds / 1000) : 0;
}

void AudioFileReader::resetStream() {
  sampleRate_ = channels_ = bitsPerSample_ = 0;
  fileSize_ = 0;
}

std::optional<InputFile> AudioFileReader::openFile(const std::string& path) {
  auto file = InputFile::open(path);
  if (file) fileSize_ = file->size();
  return file;
}

}  // namespace sondrel::formats
