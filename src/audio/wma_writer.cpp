/*
 * Encodes interleaved samples to wmav2 and muxes them into an ASF file. open() configures the
 * encoder and muxer from wmaPackingFor. write() buffers incoming samples as float and encodes each
 * full frame. close() pads the remainder, flushes the encoder and writes the trailer. A failure in
 * write() sets failed_, after which every write is refused and close() reports false.
 */
#include "audio/wma_writer.h"

#include <algorithm>

#include "audio/wma_packing.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace sondrel::audio {

std::unique_ptr<WmaWriter> WmaWriter::open(const std::string& path, int rate, int channels, int bitRate) {
  std::unique_ptr<WmaWriter> w(new WmaWriter);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (!encoder || channels < 1 || channels > 2 || rate <= 0 || bitRate <= 0) return nullptr;
  // The encoder gets what the chosen rate leaves after the packets' headers.
  const auto packing = wmaPackingFor(bitRate, rate, channels);
  if (!packing) return nullptr;
  w->codec_.reset(avcodec_alloc_context3(encoder));
  if (!w->codec_) return nullptr;
  w->codec_->sample_rate = rate;
  w->codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  w->codec_->bit_rate = packing->encoderBitRate;
  av_channel_layout_default(&w->codec_->ch_layout, channels);
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr) < 0 || !raw) return nullptr;
  w->muxer_.reset(raw);
  // The flag must be set before avcodec_open2 below for the encoder to produce global extradata.
  if (raw->oformat->flags & AVFMT_GLOBALHEADER) w->codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w->codec_.get(), encoder, nullptr) < 0) return nullptr;
  AVStream* st = avformat_new_stream(raw, nullptr);
  // Parameters are copied after opening so that the stream gets the encoder's extradata and frame
  // size.
  if (!st || avcodec_parameters_from_context(st->codecpar, w->codec_.get()) < 0) return nullptr;
  st->time_base = AVRational{1, rate};
  // The header keeps the rate the encoder coded at, not the chosen one: a
  // decoder sets its band limits from that rate, and with a rate a few
  // percent off (40 kbit/s stereo for 36.9 coded) it misreads every superframe.
  // The "file:" prefix keeps a name from being taken for a protocol.
  if (avio_open(&raw->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  // From here on close() writes a trailer and closes the file; before this, close() returns false
  // without touching them.
  w->fileOpen_ = true;
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "packet_size", packing->packetSize, 0);
  const int written = avformat_write_header(raw, &options);
  // A muxer that ignored the packet size would pad the file again.
  const bool packetSizeTaken = av_dict_count(options) == 0;
  av_dict_free(&options);
  if (written < 0 || !packetSizeTaken) return nullptr;
  w->channels_ = channels;
  // When the encoder reports no frame size, 2048 samples per channel are used.
  w->frameSize_ = w->codec_->frame_size > 0 ? w->codec_->frame_size : 2048;
  w->frame_.reset(av_frame_alloc());
  w->packet_.reset(av_packet_alloc());
  if (!w->frame_ || !w->packet_) return nullptr;
  return w;
}

WmaWriter::~WmaWriter() {
  if (!closed_) close();
}

bool WmaWriter::encodeFrame(const AVFrame* frame) {
  if (avcodec_send_frame(codec_.get(), frame) < 0) return false;
  for (;;) {
    const int rc = avcodec_receive_packet(codec_.get(), packet_.get());
    // EAGAIN means the encoder needs more input, and EOF means a flush is complete; both end the
    // drain successfully.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    // The muxer may change the stream's time base while writing the header, so timestamps are
    // converted from the encoder's time base.
    av_packet_rescale_ts(packet_.get(), codec_->time_base, muxer_->streams[0]->time_base);
    packet_->stream_index = 0;
    if (av_interleaved_write_frame(muxer_.get(), packet_.get()) < 0) return false;
  }
}

bool WmaWriter::write(const void* data, size_t bytes, SampleFormat format) {
  if (failed_ || closed_) return false;
  const size_t count = bytes / static_cast<size_t>(bytesPerSample(format));
  const size_t old = pending_.size();
  pending_.resize(old + count);
  for (size_t i = 0; i < count; ++i) {
    switch (format) {
      case SampleFormat::U8: pending_[old + i] = (static_cast<const uint8_t*>(data)[i] - 128) / 128.0f; break;
      case SampleFormat::S16: pending_[old + i] = static_cast<const int16_t*>(data)[i] / 32768.0f; break;
      case SampleFormat::F32: pending_[old + i] = static_cast<const float*>(data)[i]; break;
    }
  }
  const size_t frameSamples = static_cast<size_t>(frameSize_) * static_cast<size_t>(channels_);
  size_t used = 0;
  // For example, stereo with 2048-sample frames needs 4096 floats per frame; 5000 pending floats
  // make one frame and leave 904 for the next call.
  while (pending_.size() - used >= frameSamples) {
    av_frame_unref(frame_.get());
    frame_->nb_samples = frameSize_;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    frame_->sample_rate = codec_->sample_rate;
    // Sets failed_ and returns false.
    if (av_frame_get_buffer(frame_.get(), 0) < 0) return !(failed_ = true);
    for (int c = 0; c < channels_; ++c) {
      auto* plane = reinterpret_cast<float*>(frame_->data[c]);
      // Interleaved samples are split into one plane per channel, as AV_SAMPLE_FMT_FLTP requires.
      for (int s = 0; s < frameSize_; ++s) plane[s] = pending_[used + static_cast<size_t>(s * channels_ + c)];
    }
    // Timestamps count samples per channel.
    frame_->pts = pts_;
    pts_ += frameSize_;
    if (!encodeFrame(frame_.get())) return !(failed_ = true);
    used += frameSamples;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

bool WmaWriter::close() {
  if (closed_) return !failed_;
  closed_ = true;
  if (!fileOpen_) return false;
  bool ok = !failed_;
  if (ok && !pending_.empty()) {
    // The last partial frame is padded with silence.
    const size_t frameSamples = static_cast<size_t>(frameSize_) * static_cast<size_t>(channels_);
    pending_.resize(frameSamples, 0.0f);
    // write refuses once closed_ is set, so it is cleared for this one call; with zero new bytes,
    // the call only encodes the now full pending frame.
    closed_ = false;
    ok = write(nullptr, 0, SampleFormat::F32);
    closed_ = true;
  }
  // A null frame flushes the encoder's remaining packets.
  ok = ok && encodeFrame(nullptr);
  ok = ok && av_write_trailer(muxer_.get()) == 0;
  // The file is closed even when an earlier step failed.
  ok = avio_closep(&muxer_->pb) == 0 && ok;
  return ok;
}

}  // namespace sondrel::audio
