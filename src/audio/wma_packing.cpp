#include "audio/wma_packing.h"

#include <algorithm>
#include <cstdint>

#include "audio/ffmpeg_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace sondrel::audio {
namespace {

// Sizes of FFmpeg's ASF packets as it writes them (libavformat/asfenc.c):
// error correction flags and data (3), length type and property flags (2),
// send time (4) and duration (2) make the packet header; packets holding
// several payloads add one payload flags byte.
constexpr int kPacketHeader = 11;
constexpr int kMultiPayloadFlags = 1;
// Per payload: stream number, media object number, offset into the object
// (4), replicated data length and 8 bytes of it, and, when a packet holds
// several payloads, the payload length (2).
constexpr int kSinglePayloadHeader = 15;
constexpr int kMultiPayloadHeader = 17;
// Packets near the muxer's usual size, within its limit of payloads.
constexpr int kUsualPacketSize = 3200;
constexpr int kMostPayloads = 63;

// Samples per superframe of wmav2 at this layout, as the encoder sets it.
int frameLength(int bitRate, int sampleRate, int channels) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (!encoder) return 0;
  CodecPtr ctx(avcodec_alloc_context3(encoder));
  if (!ctx) return 0;
  ctx->sample_rate = sampleRate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->bit_rate = bitRate;
  av_channel_layout_default(&ctx->ch_layout, channels);
  if (avcodec_open2(ctx.get(), encoder, nullptr) < 0) return 0;
  return ctx->frame_size;
}

}  // namespace

std::optional<WmaPacking> wmaPackingFor(int targetBitRate, int sampleRate, int channels) {
  if (targetBitRate <= 0 || sampleRate <= 0) return std::nullopt;
  const int64_t samples = frameLength(targetBitRate, sampleRate, channels);
  if (samples <= 0) return std::nullopt;
  // Bytes each superframe may take in the file, its headers included.
  const int64_t budget = int64_t{targetBitRate} * samples / (8 * int64_t{sampleRate});
  const int64_t perPacket =
      std::clamp<int64_t>((kUsualPacketSize - kPacketHeader - kMultiPayloadFlags) / std::max<int64_t>(budget, 1), 1,
                          kMostPayloads);
  int64_t blockAlign = 0;
  WmaPacking packing;
  if (perPacket == 1) {
    blockAlign = budget - kPacketHeader - kSinglePayloadHeader;
    packing.packetSize = static_cast<int>(blockAlign + kPacketHeader + kSinglePayloadHeader);
  } else {
    // The packet header is shared by the superframes of a packet.
    const int64_t shared = (kPacketHeader + kMultiPayloadFlags + perPacket - 1) / perPacket;
    blockAlign = budget - kMultiPayloadHeader - shared;
    packing.packetSize =
        static_cast<int>(perPacket * (blockAlign + kMultiPayloadHeader) + kPacketHeader + kMultiPayloadFlags);
  }
  if (blockAlign <= 0) return std::nullopt;
  // The encoder makes every superframe bit_rate * samples / (8 * rate) bytes,
  // rounded down: the smallest rate that gives blockAlign.
  const int64_t perByte = 8 * int64_t{sampleRate};
  packing.encoderBitRate = static_cast<int>((blockAlign * perByte + samples - 1) / samples);
  return packing;
}

}  // namespace sondrel::audio
