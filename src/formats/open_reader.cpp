/*
 * Maps a file's upper-cased extension to a read function through a fixed table and returns the
 * reader it produces. The wrappers differ in when a failed Read still yields a reader, and some
 * add tags read from the same path. Ogg extensions go through a chain that tries each Ogg codec
 * reader in turn.
 */
#include "formats/open_reader.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "formats/aac_file.h"
#include "formats/ac3.h"
#include "formats/flac_file.h"
#include "formats/monkey.h"
#include "formats/mpeg_audio.h"
#include "formats/musepack.h"
#include "formats/ogg_flac.h"
#include "formats/ogg_opus.h"
#include "formats/ogg_vorbis.h"
#include "formats/optimfrog.h"
#include "formats/speex.h"
#include "formats/text_encoding.h"
#include "formats/tta.h"
#include "formats/wavpack_file.h"
#include "formats/wma_attributes.h"
#include "formats/wma_file.h"

namespace sondrel::formats {
namespace {

using ReadFunction = std::unique_ptr<AudioFileReader> (*)(const std::string&);

// Most readers say false when the file is no use to them.
template <class Reader>
std::unique_ptr<AudioFileReader> readStrictly(const std::string& path) {
  auto reader = std::make_unique<Reader>();
  if (!reader->Read(path)) return nullptr;
  return reader;
}

// Readers whose false can come with a stream header that was read whole.
template <class Reader>
std::unique_ptr<AudioFileReader> readWhatIsValid(const std::string& path) {
  auto reader = std::make_unique<Reader>();
  // Kept when Read fails if the stream header still made it valid.
  if (!reader->Read(path) && !reader->Valid()) return nullptr;
  return reader;
}

std::unique_ptr<AudioFileReader> readMpeg(const std::string& path) {
  auto reader = std::make_unique<TMPEGaudio>();
  if (!reader->Read(path)) return nullptr;
  // The APE tag result is not checked; the MPEG reader is kept either way.
  reader->APEtag().Read(path);
  return reader;
}

std::unique_ptr<AudioFileReader> readWma(const std::string& path) {
  auto reader = std::make_unique<TWMAfile>();
  if (!reader->Read(path)) return nullptr;
  WMAAttributes attributes;
  // WMA attributes are optional; the reader is returned without them when they cannot be read.
  if (readWmaAttributes(path, attributes)) reader->attachAttributes(std::move(attributes));
  return reader;
}

// An Ogg file is read by the reader of the codec its first packet names.
std::unique_ptr<AudioFileReader> readOgg(const std::string& path) {
  auto vorbis = std::make_unique<TOggVorbis>();
  // The Vorbis reader returns false only when the file or its ID3v2 tag cannot be read; a nonzero
  // sample rate means it found a Vorbis identification header.
  if (!vorbis->Read(path)) return nullptr;
  if (vorbis->SampleRate() > 0) return vorbis;
  // The Opus and FLAC readers return true for any readable file, so a stream field confirms the
  // match before the reader is kept.
  if (auto opus = std::make_unique<TOggOpus>(); opus->Read(path) && opus->Channels() > 0) return opus;
  if (auto flac = std::make_unique<TOggFlac>(); flac->Read(path) && flac->SampleRate() > 0) return flac;
  if (auto speex = std::make_unique<TSpeex>(); speex->Read(path)) return speex;
  // Nothing known: the Vorbis reader tells that the file is not valid.
  return vorbis;
}

struct ReaderForExtensions {
  // Shorter lists leave empty slots, which the empty-extension check in openReader keeps from
  // matching.
  std::array<std::string_view, 3> extensions;  // upper case, with the dot
  ReadFunction read;
};

constexpr ReaderForExtensions kReaders[] = {
    {{".MP3", ".MP2", ".MP1"}, readMpeg},
    {{".APE"}, readStrictly<TMonkey>},
    {{".FLAC", ".FLA"}, readWhatIsValid<TFLACfile>},
    {{".WV"}, readStrictly<TWAVPackfile>},
    {{".TTA"}, readWhatIsValid<TTTA>},
    {{".OFR"}, readWhatIsValid<TOptimFrog>},
    {{".AC3"}, readStrictly<TAC3>},
    {{".SPX"}, readStrictly<TSpeex>},
    {{".WMA"}, readWma},
    {{".OGG", ".OGA", ".OPUS"}, readOgg},
    {{".MPC", ".MP+", ".MPP"}, readStrictly<TMPEGplus>},
    {{".AAC"}, readStrictly<TAACfile>},
};

}  // namespace

std::unique_ptr<AudioFileReader> openReader(const std::string& path) {
  // u8path takes the path as UTF-8; the extension keeps its dot, so "song.Mp3" gives ".MP3".
  const std::string ext = toUpperAscii(std::filesystem::u8path(path).extension().string());
  if (ext.empty()) return nullptr;
  for (const auto& entry : kReaders)
    for (std::string_view known : entry.extensions)
      if (known == ext) return entry.read(path);
  return nullptr;
}

}  // namespace sondrel::formats
