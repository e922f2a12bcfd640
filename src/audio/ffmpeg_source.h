// Decodes a file through FFmpeg into interleaved float frames, with an exact
// length and sample-exact seeking.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/ffmpeg_handles.h"
#include "audio/source.h"

namespace sondrel::audio {

class FFmpegSource : public Source {
 public:
  // Opens `path` and its first audio stream. When `codecs` is not empty the
  // stream's codec must be one of them. Returns null on any failure, and then
  // puts into `refusal` (when given) why, in words for the user, or nothing
  // when the file is simply not one FFmpeg reads.
  static std::unique_ptr<FFmpegSource> open(const std::string& path, const std::vector<AVCodecID>& codecs = {},
                                            std::string* refusal = nullptr);
  ~FFmpegSource() override;

  const SourceInfo& info() const override { return info_; }
  size_t readFrames(float* out, size_t maxFrames) override;
  bool deliverS16() override;
  size_t readFramesS16(int16_t* out, size_t maxFrames) override;
  bool seekFrame(int64_t frame) override;
  std::string error() const override { return pipe_.error; }

  // Name of the demuxer and codec, for diagnostics and tests.
  std::string formatName() const;
  AVCodecID codecId() const;

 private:
  // One open of the file: demuxer, decoder and converter to float.
  struct Pipeline {
    FormatPtr format;
    CodecPtr codec;
    ResamplerPtr resampler;
    int streamIndex = -1;
    bool draining = false;  // the demuxer is exhausted; the decoder is being flushed
    bool finished = false;  // the decoder has given everything
    bool decodedAny = false;
    int rejectedPackets = 0;
    int lastRejection = 0;
    std::string error;      // why decoding stopped early; empty at a true end
  };

  FFmpegSource(std::string path, std::vector<AVCodecID> codecs);
  bool openPipeline(Pipeline& p) const;
  bool initialise();
  bool decodeNextFrame(Pipeline& p);
  static void stopOnError(Pipeline& p, const char* what, int code);
  bool appendFrame(Pipeline& p, const AVFrame* frame);
  // Hands out up to maxFrames pending frames in the pending layout.
  size_t deliver(uint8_t* out, size_t maxFrames);
  size_t pendingSampleBytes() const { return integers_ ? sizeof(int16_t) : sizeof(float); }
  size_t pendingSamples() const { return pending_.size() / pendingSampleBytes(); }
  bool scanPackets(bool takeLength);
  bool countByDecoding();
  bool firstFrameDecodes();
  bool restartFromBeginning();
  bool seekByPacketCount(int64_t frame);
  bool seekByTimestamp(int64_t frame);
  bool findOrigin();
  void resetPending(int64_t decodedFrame);
  int64_t prerollFrames() const;
  bool trustsTimestamps() const;
  bool isLossless() const;

  std::string path_;
  std::vector<AVCodecID> codecs_;
  Pipeline pipe_;
  PacketPtr packet_;
  FramePtr frame_;
  SourceInfo info_;
  // The material is integers of at most 16 bits; and they are handed out so.
  bool integerMaterial_ = false;
  bool integers_ = false;
  // Decoded frames not yet handed out (float, or 16-bit integers once the
  // source delivers those), and where the first of them lies.
  std::vector<uint8_t> pending_;
  size_t pendingOffset_ = 0;  // in samples
  int64_t pendingFrame_ = 0;  // stream frame of pending_[pendingOffset_]
  int64_t nextFrame_ = 0;     // stream frame of the next frame readFrames delivers
  int64_t nextDecodedFrame_ = 0;  // stream frame the next decoded frame starts at
  // After a time-stamp seek the next decoded frame tells where decoding stands.
  bool resyncFromPts_ = false;
  bool ptsLost_ = false;
  // Known once the packets have been counted: whether each carries its
  // duration, and the frames the decoder drops at the very start.
  bool packetsCounted_ = false;
  bool durationsKnown_ = false;
  int64_t startSkip_ = 0;
  bool originKnown_ = false;
  int64_t originPts_ = 0;
  // What the container's header says of the file: a WAV written through a
  // pipe states no length and ends where the file ends; an ASF file that
  // holds every packet it counts may still state a longer play time.
  bool lengthUnstated_ = false;
  bool wholeFile_ = false;
};

}  // namespace sondrel::audio
