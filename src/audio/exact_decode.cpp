/*
 * Decodes a lossless file to its raw integer samples so that encoder output can be checked.
 * decodeExactly opens the file with only four demuxers and builds a decoder that fails on any
 * detected damage. It then sends each packet of the chosen audio stream and drains every ready
 * frame through appendFrame into one reused buffer, which it hands to the consumer. A final null
 * packet flushes the decoder. Each failure returns a short reason, and ok is set only after a
 * complete run.
 */
#include "audio/exact_decode.h"

#include <vector>

#include "audio/ffmpeg_handles.h"

namespace sondrel::audio {
namespace {

// The containers of the lossless outputs; nothing that follows references to
// other files.
constexpr const char* kLosslessDemuxers = "wav,flac,ape,wv";

// Appends the frame's samples, interleaved and left-aligned; false for a
// sample format that is not integer.
bool appendFrame(const AVFrame& frame, int channels, std::vector<int32_t>& out) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const auto packed = av_get_packed_sample_fmt(format);
  // Planar formats are reduced to their packed form first, so U8P, S16P and S32P are accepted as
  // well. Float and double formats, planar or packed, are refused.
  if (packed != AV_SAMPLE_FMT_U8 && packed != AV_SAMPLE_FMT_S16 && packed != AV_SAMPLE_FMT_S32) return false;
  const size_t frames = static_cast<size_t>(frame.nb_samples);
  const size_t total = frames * static_cast<size_t>(channels);
  // The vector is resized to this frame alone and then overwritten, so each consume call sees
  // exactly one frame. For example, 1152 stereo frames give 2304 entries.
  out.resize(total);
  auto sampleAt = [&](size_t index, int ch) -> int32_t {
    // Planar: one plane per channel. Packed: all in plane 0, interleaved.
    const uint8_t* plane = frame.extended_data[planar ? ch : 0];
    const size_t at = planar ? index : index * static_cast<size_t>(channels) + static_cast<size_t>(ch);
    switch (packed) {
      // Flipping the top bit centres unsigned 8-bit on zero. 0xFF becomes 0x7F000000, and 0x00
      // becomes 0x80000000, the most negative value.
      case AV_SAMPLE_FMT_U8: return static_cast<int32_t>(static_cast<uint32_t>(plane[at] ^ 0x80u) << 24);
      case AV_SAMPLE_FMT_S16:
        // The shift is done on uint32_t so that negative samples move left as plain bits. For
        // example, -1 becomes 0xFFFF0000.
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<const int16_t*>(plane)[at]) << 16);
      default: return reinterpret_cast<const int32_t*>(plane)[at];
    }
  };
  for (size_t i = 0; i < frames; ++i)
    for (int ch = 0; ch < channels; ++ch)
      out[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] = sampleAt(i, ch);
  return true;
}

ExactDecodeResult failure(std::string why) {
  ExactDecodeResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

ExactDecodeResult decodeExactly(const std::string& path, const ExactSamples& consume) {
  FormatPtr format = openLocalInput(path, kLosslessDemuxers);
  if (!format) return failure("cannot open");
  AVFormatContext* raw = format.get();
  const int streamIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (streamIndex < 0) return failure("no audio stream");
  const AVCodecParameters* par = raw->streams[streamIndex]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) return failure("no decoder");
  CodecPtr codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) return failure("no decoder");
  // A damaged frame must fail the check, not be hidden by the decoder.
  codec->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return failure("cannot open the decoder");

  ExactDecodeResult result;
  result.rate = codec->sample_rate;
  result.channels = codec->ch_layout.nb_channels;
  // Every decoded frame must match this rate and channel count, so a stream whose layout changes
  // partway through fails.
  if (result.rate <= 0 || result.channels <= 0) return failure("no sample layout");

  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return failure("out of memory");
  std::vector<int32_t> block;
  // Takes every frame the decoder has ready; false on a decoding error.
  auto drain = [&]() -> bool {
    for (;;) {
      const int rc = avcodec_receive_frame(codec.get(), frame.get());
      // EAGAIN means the decoder needs more input, and EOF means it is fully flushed. Both end
      // this drain successfully.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      const bool sameLayout = frame->ch_layout.nb_channels == result.channels && frame->sample_rate == result.rate;
      const bool integer = appendFrame(*frame, result.channels, block);
      // The frame is released before the checks act on it, so its buffers are freed on the failing
      // path too.
      av_frame_unref(frame.get());
      if (!sameLayout || !integer) return false;
      consume(block.data(), block.size());
    }
  };
  int read = 0;
  while ((read = av_read_frame(raw, packet.get())) >= 0) {
    bool ok = true;
    if (packet->stream_index == streamIndex) ok = avcodec_send_packet(codec.get(), packet.get()) >= 0 && drain();
    av_packet_unref(packet.get());
    if (!ok) return failure("damaged audio");
  }
  // Any ending other than EOF is reported as a read error, which is kept apart from damage found
  // by the decoder.
  if (read != AVERROR_EOF) return failure("read error");
  // The null packet makes the decoder give up the frames it still holds, which are then delivered
  // before its final EOF.
  if (avcodec_send_packet(codec.get(), nullptr) < 0 || !drain()) return failure("damaged audio");
  result.ok = true;
  return result;
}

}  // namespace sondrel::audio
