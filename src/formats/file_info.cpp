/*
 * Builds the property window's FileInfo for one file. buildFileInfo picks a per-format function by
 * the upper-case type text, and each function reads the file with a fresh reader. It composes the
 * information text from the reader's stream properties and then chooses which tag to show.
 * takeFirst makes that choice: it takes the first present tag kind from an ordered candidate list
 * and records the write target that goes with it. A stream the reader does not find valid yields
 * an empty FileInfo, and among readable files only AC3 and Speex are marked as not editable.
 */
#include "formats/file_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "formats/aac_file.h"
#include "formats/ac3.h"
#include "formats/flac_file.h"
#include "formats/monkey.h"
#include "formats/mp4_tags.h"
#include "formats/mpeg_audio.h"
#include "formats/musepack.h"
#include "formats/ogg_vorbis.h"
#include "formats/optimfrog.h"
#include "formats/speex.h"
#include "formats/tta.h"
#include "formats/wavpack_file.h"
#include "formats/wma_attributes.h"
#include "formats/wma_file.h"

namespace sondrel::formats {
namespace {

std::string num(long long value) { return std::to_string(value); }

// The shortest decimal text of a number, up to `decimals` places.
std::string shortDecimal(double value, int decimals) {
  // Formats with exactly `decimals` places first: 55.1 with decimals 2 prints "55.10", which the
  // trimming below turns into "55.1", and 55.0 ends as "55".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // Trimming only happens after a decimal point, so with decimals 0 the text "100" keeps its
  // zeros.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// A tag kind to look at, in order, with the target a write of it goes to.
struct Candidate {
  // True when the reader found this tag kind in the file.
  bool present;
  // The target constant FileInfo takes when this candidate is the one chosen.
  int target;
  std::optional<TagSummary> values;  // nothing: present but unreadable
};

// Takes the first present kind; with none, the fields stay empty and the
// first target stays.
void takeFirst(FileInfo& info, std::initializer_list<Candidate> candidates) {
  // List order is the priority. A present kind whose values are nothing still claims the target,
  // but it leaves the tag fields at their defaults.
  for (const Candidate& c : candidates) {
    if (!c.present) continue;
    info.target = c.target;
    if (c.values) info.tags = *c.values;
    return;
  }
}

// Readers with the three end tags list APE, then ID3v1, then ID3v2.
void takeEndTags(FileInfo& info, const TaggedAudioFileReader& r, int apeTarget) {
  // The targets are the APE target plus 0, 1 and 2: for MP3 that is 0, 1 and 2, for MPC 18, 19 and
  // 20. Every format that uses this function has its three target constants numbered consecutively
  // in this order.
  takeFirst(info, {{r.APEtag().Present(), apeTarget, summarize(r.APEtag())},
                   {r.ID3v1().Present(), apeTarget + 1, summarize(r.ID3v1())},
                   {r.ID3v2().Present(), apeTarget + 2, summarize(r.ID3v2())}});
}

// A reader's false can come from a tag it did not find while the stream was
// read whole; the stream's validity is what counts.
bool readValid(AudioFileReader& r, const std::string& path) {
  // Read's own result is ignored on purpose; only Valid() decides.
  r.Read(path);
  return r.Valid();
}

std::string sampleText(const AudioFileReader& r) { return "Sample:" + num(r.SampleRate()) + " Hz "; }

std::optional<FileInfo> mp3Info(const std::string& path) {
  TMPEGaudio r;
  if (!readValid(r, path)) return std::nullopt;
  // The MPEG reader leaves the APE tag to its caller.
  r.APEtag().Read(path);
  FileInfo info;
  info.text = sampleText(r) + "BitRate:" + num(static_cast<uint16_t>(r.BitRate())) + " kbps " + r.ChannelModeName();
  // With none of the three tags present the MP3 target stays ID3v1. The other end-tag formats
  // instead keep their APE target.
  info.target = target::kMp3Id3v1;
  takeEndTags(info, r, target::kMp3Ape);
  return info;
}

// Shared by the APE, TTA and OFR types. They show bits and channels in the same layout and take
// the same three end tags.
template <typename Reader>
std::optional<FileInfo> losslessWithEndTags(const std::string& path, int apeTarget) {
  Reader r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + num(r.BitsPerSample()) + " bit Channel:" + num(r.Channels()) +
              " Ratio:" + ratioText(r.Ratio());
  info.target = apeTarget;
  takeEndTags(info, r, apeTarget);
  return info;
}

std::optional<FileInfo> flacInfo(const std::string& path) {
  TFLACfile r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + num(r.BitsPerSample()) + " Bit " + r.ChannelModeName() + " Ratio:" + ratioText(r.Ratio());
  info.target = target::kFlacComments;
  // The track number goes through trackNumberValue, so the summary holds the number parsed from
  // the track text. ID3v2 is the only fallback here; no ID3v1 candidate is offered.
  const TagSummary comments{"Vorbis",      r.Title(), r.Artist(), r.Album(), r.Date(), r.Genre(), r.Comment(),
                            trackNumberValue(r.TrackString())};
  takeFirst(info, {{r.HasComments(), target::kFlacComments, comments},
                   {r.ID3v2().Present(), target::kFlacId3v2, summarize(r.ID3v2())}});
  return info;
}

std::optional<FileInfo> wavPackInfo(const std::string& path) {
  TWAVPackfile r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + num(r.BitsPerSample()) + " bit " + r.ChannelModeName() + " Ratio:" + ratioText(r.Ratio());
  info.target = target::kWavPackApe;
  // APE is the only tag kind looked at. With no APE tag the fields stay empty and the target stays
  // kWavPackApe.
  takeFirst(info, {{r.APEtag().Present(), target::kWavPackApe, summarize(r.APEtag())}});
  return info;
}

std::optional<FileInfo> ac3Info(const std::string& path) {
  TAC3 r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  // AC3 gets neither a target nor tags, so its target stays kNone. Its text names a fixed 16 bit.
  info.text = sampleText(r) + "16 bit Channel:" + num(r.Channels()) + " Ratio:" + ratioText(r.Ratio());
  return info;
}

std::optional<FileInfo> speexInfo(const std::string& path) {
  TSpeex r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + num(static_cast<uint16_t>(r.BitRate())) + " bit " + r.ChannelModeName() +
              " Ratio:" + ratioText(r.Ratio());
  return info;
}

std::optional<FileInfo> wmaInfo(const std::string& path) {
  TWMAfile r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + "BitRate:" + num(r.BitRate()) + " kbps " + r.ChannelModeName();
  info.target = target::kWma;
  WMAAttributes a;
  // The target is kWma even when the attributes cannot be read; in that case the tag fields simply
  // stay empty.
  if (readWmaAttributes(path, a))
    info.tags = {"WMA", a.Title, a.Author, a.AlbumTitle, a.Year, a.Genre, a.Description, trackNumberValue(a.TrackNumber)};
  return info;
}

std::optional<FileInfo> oggInfo(const std::string& path) {
  TOggVorbis r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + "BitRate:" + num(static_cast<uint16_t>(r.BitRate())) + " kbps " + r.ChannelModeName();
  info.target = target::kOggComments;
  const TagSummary comments{"Vorbis", r.Title(), r.Artist(), r.Album(), r.Year(), r.Genre(), r.Comment(), r.Track()};
  // An ID3v2 tag counts only when it also reports a non-zero size.
  takeFirst(info, {{r.HasComments(), target::kOggComments, comments},
                   {r.ID3v2().Present() && r.ID3v2().Size() > 0, target::kOggId3v2, summarize(r.ID3v2())}});
  return info;
}

std::optional<FileInfo> mpcInfo(const std::string& path) {
  TMPEGplus r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  info.text = sampleText(r) + "BitRate:" + num(static_cast<uint16_t>(r.BitRate())) + " kbps " + r.ChannelModeName();
  info.target = target::kMpcApe;
  takeEndTags(info, r, target::kMpcApe);
  return info;
}

std::optional<FileInfo> aacInfo(const std::string& path) {
  TAACfile r;
  if (!readValid(r, path)) return std::nullopt;
  FileInfo info;
  // The reader's rate is divided by 1000 and rounded for display: 127600 shows as 128.
  info.text = sampleText(r) + "BitRate:" + num(std::lround(r.BitRate() / 1000.0)) + " kbps Channel:" + num(r.Channels());
  info.target = target::kAacApe;
  takeEndTags(info, r, target::kAacApe);
  return info;
}

std::optional<FileInfo> mp4Info(const std::string& path) {
  Mp4TagFile file;
  if (!file.open(path)) return std::nullopt;
  FileInfo info;
  const double seconds = file.duration();
  // Rate in kbit/s is the whole file's size in bits over its duration. For example, 4,000,000
  // bytes over 250 s gives "128". A zero duration shows "0", and the text is then cut to its first
  // three characters, so 128.5 shows as 128.
  const std::string rate = seconds > 0 ? shortDecimal(double(file.fileSize()) * 8 / seconds / 1000, 6) : "0";
  info.text = "Sample:" + num(file.sampleRate()) + " Hz BitRate:" + rate.substr(0, 3) + " Kbps  Channel:" +
              num(file.channels());
  info.target = target::kMp4;
  info.tags = file.tags();
  return info;
}

}  // namespace

// The ratio is rounded to hundredths before trimming: 55.064 gives 55.06 and then "55.06", while
// 55.099 gives 55.1.
std::string ratioText(double ratio) { return shortDecimal(std::round(ratio * 100) / 100, 2); }

std::string typeTextOf(const std::string& path) {
  // Only '/' separates directories. A dot inside a directory name, as in "/music/a.b/track", gives
  // no type; "x.flac" gives "FLAC".
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string type = path.substr(dot + 1);
  // Each char is passed to toupper as unsigned char, so bytes above 127 are never handed over as
  // negative values.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return type;
}

FileInfo buildFileInfo(const std::string& path, std::string_view type) {
  std::optional<FileInfo> info;
  // An unknown type matches no branch, and `info` stays empty.
  if (type == "MP3") info = mp3Info(path);
  else if (type == "APE") info = losslessWithEndTags<TMonkey>(path, target::kApeApe);
  else if (type == "FLAC" || type == "FLA") info = flacInfo(path);
  else if (type == "WV") info = wavPackInfo(path);
  else if (type == "TTA") info = losslessWithEndTags<TTTA>(path, target::kTtaApe);
  else if (type == "OFR") info = losslessWithEndTags<TOptimFrog>(path, target::kOfrApe);
  else if (type == "AC3") info = ac3Info(path);
  else if (type == "SPX") info = speexInfo(path);
  else if (type == "WMA") info = wmaInfo(path);
  else if (type == "OGG") info = oggInfo(path);
  else if (type == "MPC" || type == "MP+" || type == "MPP") info = mpcInfo(path);
  else if (type == "AAC") info = aacInfo(path);
  else if (type == "MP4" || type == "M4A" || type == "ALAC" || type == "ALE" || type == "M4B") info = mp4Info(path);
  // An unreadable or unknown file gives empty text, target kNone and tags not editable.
  if (!info) return {};
  // AC3 and Speex files carry no tag the program can write.
  info->tagsEditable = type != "AC3" && type != "SPX";
  return *info;
}

}  // namespace sondrel::formats
