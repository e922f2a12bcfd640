// What every reader of an audio file tells about it, whatever the format:
// the stream's properties and the tags it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/input_file.h"
#include "formats/tag_summary.h"

namespace sondrel::formats {

class AudioFileReader {
 public:
  virtual ~AudioFileReader() = default;

  // What a false result means is each format's own; Valid() says whether the
  // stream was recognised.
  virtual bool Read(const std::string& path) = 0;
  virtual bool Valid() const = 0;

  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // 0 for formats whose samples have no fixed size (the lossy ones).
  int BitsPerSample() const { return bitsPerSample_; }
  int64_t FileSize() const { return fileSize_; }
  virtual double Duration() const = 0;

  // The bit rate in kbit/s as people are shown it: by default the whole file
  // over its duration, which is what a lossless file's rate means.
  virtual int displayBitRate() const;
  // The tags found in the file, in the order the property window shows them.
  virtual std::vector<TagSummary> tagsPresent() const { return {}; }

 protected:
  AudioFileReader() = default;
  // Copies of a reader are copies of the whole derived reader, never of this part.
  AudioFileReader(const AudioFileReader&) = default;
  AudioFileReader& operator=(const AudioFileReader&) = default;

  void resetStream();
  // Opens the file and takes its size; nothing when it cannot be opened.
  std::optional<InputFile> openFile(const std::string& path);
  double secondsOf(uint64_t samples) const { return sampleRate_ > 0 ? double(samples) / sampleRate_ : 0; }

  int sampleRate_ = 0;
  int channels_ = 0;
  int bitsPerSample_ = 0;
  int64_t fileSize_ = 0;
};

}  // namespace sondrel::formats
