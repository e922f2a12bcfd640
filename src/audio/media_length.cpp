#include "audio/media_length.h"

#include <algorithm>
#include <cstdint>

#include "audio/ffmpeg_handles.h"

namespace sondrel::audio {
namespace {

// The containers of every output format.
constexpr const char* kOutputDemuxers = "wav,mp3,asf,ogg,ape,flac,wv,mpc,mpc8,aac,mov,mp4,m4a";

MediaLength failure(std::string why) {
  MediaLength r;
  r.error = std::move(why);
  return r;
}

}  // namespace

MediaLength measureMediaLength(const std::string& path) {
  FormatPtr format = openLocalInput(path, kOutputDemuxers);
  if (!format) return failure("FFmpeg cannot open it");
  AVFormatContext* raw = format.get();
  const int streamIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (streamIndex < 0) return failure("it holds no audio");
  const AVRational base = raw->streams[streamIndex]->time_base;

  PacketPtr packet(av_packet_alloc());
  if (!packet) return failure("out of memory");
  // Where the first and the last packet start, and the longest span one
  // packet was seen to cover (its duration, or the step to the next one).
  int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE, longest = 0, summed = 0, lastDuration = 0;
  int packets = 0;
  int read = 0;
  while ((read = av_read_frame(raw, packet.get())) >= 0) {
    if (packet->stream_index == streamIndex) {
      ++packets;
      const int64_t duration = std::max<int64_t>(packet->duration, 0);
      summed += duration;
      lastDuration = duration;
      longest = std::max(longest, duration);
      const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (at != AV_NOPTS_VALUE) {
        if (last != AV_NOPTS_VALUE && at > last) longest = std::max(longest, at - last);
        first = first == AV_NOPTS_VALUE ? at : std::min(first, at);
        last = last == AV_NOPTS_VALUE ? at : std::max(last, at);
      }
    }
    av_packet_unref(packet.get());
  }
  if (read != AVERROR_EOF) return failure("it cannot be read to its end");
  if (packets == 0) return failure("it holds no audio");
  MediaLength result;
  result.ok = true;
  const double tick = av_q2d(base);
  if (last != AV_NOPTS_VALUE) {
    result.atLeast = static_cast<double>(last - first) * tick;
    result.atMost = static_cast<double>(last - first + longest) * tick;
  } else {
    result.atLeast = static_cast<double>(summed - lastDuration) * tick;
    result.atMost = static_cast<double>(summed) * tick;
  }
  // A lone packet of unknown length (a short Monkey's Audio file is one
  // frame) reaches as far as the header says. Otherwise the header is not
  // asked: a file cut short may still state its whole length.
  if (const int64_t stated = raw->streams[streamIndex]->duration;
      longest == 0 && stated != AV_NOPTS_VALUE && stated > 0)
    result.atMost = std::max(result.atMost, static_cast<double>(stated) * tick);
  return result;
}

}  // namespace sondrel::audio
