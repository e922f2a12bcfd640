/*
 * Replays one fuzz input against one header or tag reader chosen by name. runReaderTarget parses
 * "vorbis_comment" straight from memory; for any other name it looks up kTargets, stores the bytes
 * as the scratch file and runs that entry's function on the path. Most functions read the file and
 * then query it. Those for ID3v1, ID3v2, APE, FLAC and Ogg Vorbis also set a title or field and
 * write the tag back into the same file. readerTargetNames lists "vorbis_comment" first, then the
 * table's names in table order.
 */
#include "reader_entry_points.h"

#include <fstream>

#include "formats/aac_file.h"
#include "formats/ac3.h"
#include "formats/ape_tag.h"
#include "formats/flac_file.h"
#include "formats/id3v1.h"
#include "formats/id3v2.h"
#include "formats/monkey.h"
#include "formats/mp4_audio_config.h"
#include "formats/mpeg_audio.h"
#include "formats/musepack.h"
#include "formats/ogg_flac.h"
#include "formats/ogg_opus.h"
#include "formats/ogg_vorbis.h"
#include "formats/optimfrog.h"
#include "formats/speex.h"
#include "formats/tta.h"
#include "formats/vorbis_comment.h"
#include "formats/wavpack_file.h"
#include "formats/wma_file.h"

namespace sondrel::fuzz {
namespace {

using namespace sondrel::formats;

// Read's result is ignored, so Valid and Duration run even on a file the reader rejected, which
// fuzzes the queries on a half-filled object too.
template <class Reader>
void readAndQuery(const std::string& path) {
  Reader r;
  r.Read(path);
  (void)r.Valid();
  (void)r.Duration();
}

void fuzzId3v1(const std::string& path) {
  TID3v1 t;
  // The write runs only after a successful read, and the new title is the old full title plus "x",
  // so the length the writer handles comes from the input.
  if (t.Read(path)) {
    t.SetTitle(t.FullTitle() + "x");
    t.Save(path);
  }
}

void fuzzId3v2(const std::string& path) {
  TID3v2 t;
  if (t.Read(path)) {
    t.SetTitle("fuzz");
    t.Write(path);
  }
}

void fuzzApeTag(const std::string& path) {
  TAPETag t;
  // Unlike ID3, the field is set and written whatever Read returned.
  t.Read(path);
  t.SetField("Title", "fuzz");
  t.Write(path);
}

void fuzzFlac(const std::string& path) {
  TFLACfile f;
  f.Read(path);
  f.SetTag("TITLE", "fuzz");
  f.Write(path);
}

void fuzzOgg(const std::string& path) {
  TOggVorbis o;
  o.Read(path);
  (void)o.Valid();
  o.SetTitle("fuzz");
  o.Write(path);
}

void fuzzMpeg(const std::string& path) {
  TMPEGaudio m;
  m.Read(path);
  (void)m.Valid();
  (void)m.BitRate();
  // The same file is read a second time through the object's APE tag, after the MPEG read.
  m.APEtag().Read(path);
}

void fuzzMonkey(const std::string& path) { readAndQuery<TMonkey>(path); }
void fuzzWavPack(const std::string& path) { readAndQuery<TWAVPackfile>(path); }
void fuzzOptimFrog(const std::string& path) { readAndQuery<TOptimFrog>(path); }
void fuzzTta(const std::string& path) { readAndQuery<TTTA>(path); }
void fuzzSpeex(const std::string& path) { readAndQuery<TSpeex>(path); }
void fuzzWma(const std::string& path) { readAndQuery<TWMAfile>(path); }
void fuzzAc3(const std::string& path) { readAndQuery<TAC3>(path); }
void fuzzAac(const std::string& path) {
  TAACfile a;
  a.Read(path);
  (void)a.Valid();
  (void)a.Duration();
}
void fuzzOggOpus(const std::string& path) {
  TOggOpus o;
  o.Read(path);
  (void)o.Valid();
  (void)o.tagsPresent();
}
void fuzzOggFlac(const std::string& path) {
  TOggFlac f;
  f.Read(path);
  (void)f.Valid();
  (void)f.tagsPresent();
}
void fuzzMp4Config(const std::string& path) { (void)mp4AacChannels(path); }
void fuzzMusepack(const std::string& path) {
  TMPEGplus m;
  m.Read(path);
  (void)m.BitRate();
  (void)m.Duration();
}

// Pairs a target name with the function that takes the scratch path.
struct Target {
  std::string_view name;
  void (*run)(const std::string&);
};

// runReaderTarget takes the first entry whose name matches, so the names must stay unique.
constexpr Target kTargets[] = {
    {"id3v1", fuzzId3v1},        {"id3v2", fuzzId3v2},     {"ape_tag", fuzzApeTag},   {"mpeg_audio", fuzzMpeg},
    {"flac_file", fuzzFlac},     {"monkey", fuzzMonkey},   {"wavpack_file", fuzzWavPack},
    {"optimfrog", fuzzOptimFrog}, {"tta", fuzzTta},         {"musepack", fuzzMusepack}, {"ogg_vorbis", fuzzOgg},
    {"speex", fuzzSpeex},        {"wma_file", fuzzWma},    {"aac_file", fuzzAac},     {"ac3", fuzzAc3},
    {"ogg_opus", fuzzOggOpus},   {"ogg_flac", fuzzOggFlac}, {"mp4_audio_config", fuzzMp4Config},
};

// Works on the bytes in memory; no scratch file is written.
void fuzzVorbisComment(const uint8_t* data, size_t size) {
  TVorbisComment c;
  c.Parse(ByteView(data, size));
  (void)c.Title();
  (void)c.Track();
}

void store(const std::string& path, const uint8_t* data, size_t size) {
  // Truncating keeps a shorter input from inheriting the tail of an earlier, longer one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

std::vector<std::string_view> readerTargetNames() {
  std::vector<std::string_view> names{"vorbis_comment"};
  for (const auto& t : kTargets) names.push_back(t.name);
  return names;
}

// True means only that the name was known; a reader that failed still counts as run. False, for an
// unknown name, leaves the scratch file untouched.
bool runReaderTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchPath) {
  if (target == "vorbis_comment") {
    fuzzVorbisComment(data, size);
    return true;
  }
  for (const auto& t : kTargets) {
    if (t.name != target) continue;
    store(scratchPath, data, size);
    t.run(scratchPath);
    return true;
  }
  return false;
}

}  // namespace sondrel::fuzz
