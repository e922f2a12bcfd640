// MPEG audio layers I to III (MPEG-1, MPEG-2, MPEG-2.5): the first frame, a
// Xing or VBRI header, and the tags around the audio.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

// The APE tag is not read with the stream: only callers that show tags want it.
class TMPEGaudio : public TaggedAudioFileReader {
 public:
  struct FrameData {
    bool Found = false;
    int64_t Position = 0;
    uint16_t Size = 0;
    uint8_t VersionIndex = 1;     // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    uint8_t LayerIndex = 0;       // 1 Layer III, 2 Layer II, 3 Layer I
    uint8_t BitRateIndex = 0;
    uint8_t SampleRateIndex = 3;
    bool Padding = false;
    uint8_t ModeIndex = 4;        // 0 stereo, 1 joint, 2 dual, 3 mono, 4 unknown
  };
  struct VBRData {
    bool Found = false;
    std::string Kind;  // "Xing" or "VBRI"
    int32_t Frames = 0;
    int32_t Bytes = 0;
    uint8_t Scale = 0;
  };

  // What an encoder states about the whole stream in the "Xing" or "Info"
  // frame (LAME writes "Info" for constant bit rates), with the LAME tag's
  // encoder delay and padding: the exact length a decoder gives.
  struct StreamLength {
    bool Found = false;
    uint32_t Frames = 0;  // audio frames, the header's own frame not counted
    int Delay = 0;        // samples an encoder put before the audio
    int Padding = 0;      // samples after it
  };

  TMPEGaudio() { Reset(); }
  void Reset();
  // True when the file could be read, whether or not it holds MPEG audio.
  bool Read(const std::string& path) override;

  bool Valid() const override;
  int BitRate() const;  // kbit/s
  int displayBitRate() const override { return BitRate(); }
  double Duration() const override;
  std::string ChannelModeName() const;
  int64_t FileLength() const { return fileSize_; }
  int64_t AudioStart() const { return audioStart_; }
  int64_t AudioEnd() const { return audioEnd_; }
  const FrameData& Frame() const { return frame_; }
  const VBRData& VBR() const { return vbr_; }
  const StreamLength& Length() const { return length_; }

  // Frame header arithmetic, exposed for the tests of hand-built streams.
  static bool IsFrameHeader(const uint8_t* header);
  static int TableBitRate(const FrameData& frame);
  static int TableSampleRate(const FrameData& frame);
  static int Coefficient(const FrameData& frame);
  static int PaddingSize(const FrameData& frame);
  // Samples one frame decodes to: 384 for Layer I, 1152 for Layer II and for
  // MPEG-1 Layer III, 576 for Layer III of MPEG-2 and 2.5.
  static int SamplesPerFrame(const FrameData& frame);
  static uint16_t FrameLength(const FrameData& frame);

 private:
  bool searchChunk(const uint8_t* chunk, size_t bytesRead);

  FrameData frame_;
  VBRData vbr_;
  StreamLength length_;
  int64_t audioStart_ = 0;
  int64_t audioEnd_ = 0;
};

}  // namespace sondrel::formats
