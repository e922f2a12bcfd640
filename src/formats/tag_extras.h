// What a converted file carries besides the six fields: the front cover and
// the ReplayGain items, each stored as its format stores them, and the two
// fields naming patterns use that no tag reader of ours keeps (album artist,
// disc number). All of it goes through TagLib.
#pragma once

#include <optional>
#include <string>

namespace sondrel::formats {

struct Picture {
  std::string mimeType;  // "image/jpeg", "image/png"...
  std::string data;      // the image file's bytes
  int width = 0, height = 0, depth = 0;  // 0 where not known
};

// The front cover embedded in `path`: FLAC PICTURE, ID3v2 APIC, MP4 "covr",
// APE "Cover Art (Front)", Vorbis and Opus METADATA_BLOCK_PICTURE, WMA
// WM/Picture. A picture marked as the front cover wins; otherwise the first.
std::optional<Picture> readFrontCover(const std::string& path);

// The MIME type of image bytes by their signature; empty when not an image
// file a tag may hold (JPEG, PNG, GIF, BMP, WebP).
std::string imageMimeType(const std::string& data);

struct ExtraFields {
  std::string albumArtist;
  unsigned disc = 0;
};
ExtraFields readExtraFields(const std::string& path);

// A ReplayGain pair: the gain to reach the reference loudness, in dB, and
// the highest sample, 1.0 being full scale.
struct Gain {
  double gainDb = 0;
  double peak = 0;
};

struct TagExtras {
  std::optional<Picture> cover;
  std::optional<Gain> track, album;
};

// Writes the cover (replacing a front cover there) and the gains into
// `path`, whose kind its extension tells (the extensions Sondrel writes). The
// ReplayGain 2.0 items REPLAYGAIN_TRACK_GAIN/_PEAK and REPLAYGAIN_ALBUM_GAIN/
// _PEAK go into ID3v2 TXXX frames, APE items, Vorbis comments, MP4 freeform
// items and WMA attributes; Opus takes R128_TRACK_GAIN and R128_ALBUM_GAIN,
// Q7.8 numbers to -23 LUFS as RFC 7845 has them. Formats without
// tags (WAV) are left alone. `kindFrom` names the file whose extension tells
// the kind when `path` is a copy under another name. Empty on success, else
// the message for the user.
std::string writeTagExtras(const std::string& path, const TagExtras& extras, const std::string& kindFrom = {});

// The gains a file carries, for `sondrel-cli info`: one line each as
// "replaygain track gain: -6.54 dB"; Opus R128 gains as the dB they are.
std::string replayGainText(const std::string& path);

// Q7.8 R128 gain (to -23 LUFS) of a ReplayGain gain (to -18 LUFS).
int r128GainOf(double replayGainDb);

}  // namespace sondrel::formats
