#include "writer_entry_points.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "formats/file_info.h"
#include "formats/tag_writer.h"

namespace sondrel::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The layouts below are read here on their own, from the formats' rules, not
// through the program's readers: a writer and a reader that share a mistake
// would otherwise agree with each other.

bool textAt(const Bytes& f, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return at <= f.size() && n <= f.size() - at && std::memcmp(f.data() + at, text, n) == 0;
}
uint32_t be(const Bytes& f, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | f[at + static_cast<size_t>(i)];
  return v;
}
uint32_t le32(const Bytes& f, size_t at) {
  return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
Bytes slice(const Bytes& f, size_t from, size_t to) { return Bytes(f.begin() + static_cast<std::ptrdiff_t>(from), f.begin() + static_cast<std::ptrdiff_t>(to)); }

// Where the stream starts after a leading ID3v2 tag: its size field (taken as
// stored, the way the program has always read it) plus header and footer;
// 0 without a tag or for one that claims more than the file.
size_t afterId3v2(const Bytes& f) {
  if (f.size() < 10 || !textAt(f, 0, "ID3")) return 0;
  const uint64_t size = (uint64_t(f[6]) << 21) + (uint64_t(f[7]) << 14) + (uint64_t(f[8]) << 7) + f[9] +
                        ((f[5] & 0x10) ? 20 : 10);
  return size > f.size() ? 0 : static_cast<size_t>(size);
}

// MPEG audio (and the other formats with end tags): where the audio ends,
// before the ID3v1 tags, Lyrics3 blocks and APE tags at the end, peeled off in
// whatever order they come. An end tag never reaches into the ID3v2 tag.
size_t endTagsStart(const Bytes& f, size_t start) {
  size_t end = f.size();
  for (bool peeled = true; peeled;) {
    peeled = false;
    if (end - start >= 128 && textAt(f, end - 128, "TAG")) {
      end -= 128;
      peeled = true;
      continue;
    }
    if (end - start >= 15 && textAt(f, end - 9, "LYRICS200")) {
      size_t size = 0;
      bool digits = true;
      for (size_t i = end - 15; i < end - 9; ++i) {
        digits = digits && f[i] >= '0' && f[i] <= '9';
        size = size * 10 + static_cast<size_t>(f[i] - '0');
      }
      if (digits && size > 0 && size + 15 <= end - start && textAt(f, end - 15 - size, "LYRICSBEGIN")) {
        end -= size + 15;
        peeled = true;
        continue;
      }
    }
    if (end - start >= 32 && textAt(f, end - 32, "APETAGEX")) {
      const size_t footer = end - 32;
      const uint32_t size = le32(f, footer + 12), flags = le32(f, footer + 20);
      if (size >= 32 && size <= end - start) {
        size_t first = end - size;
        // A header counts where the footer announces one and it is there.
        if ((flags & 0x80000000u) && first - start >= 32 && textAt(f, first - 32, "APETAGEX")) first -= 32;
        end = first;
        peeled = true;
      }
    }
  }
  return end;
}

// Writers of both ID3 tags: the audio between them stays.
bool sameMpegAudio(const Bytes& before, const Bytes& after) {
  const size_t start = afterId3v2(before), newStart = afterId3v2(after);
  return slice(before, start, endTagsStart(before, start)) == slice(after, newStart, endTagsStart(after, newStart));
}

// A writer of the tag in front: all that follows the old tag follows the new one.
bool sameAfterHeadTag(const Bytes& before, const Bytes& after) {
  const size_t start = afterId3v2(before), newStart = afterId3v2(after);
  return slice(before, start, before.size()) == slice(after, newStart, after.size());
}

// A writer of the tags at the end: all in front of them stays where it was.
bool sameBeforeEndTags(const Bytes& before, const Bytes& after) {
  const size_t end = endTagsStart(before, afterId3v2(before));
  return after.size() >= end && std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(end), after.begin());
}

// FLAC: everything after the metadata block flagged as the last.
std::optional<Bytes> flacAudio(const Bytes& f) {
  size_t pos = afterId3v2(f);
  if (!textAt(f, pos, "fLaC")) return std::nullopt;
  pos += 4;
  while (true) {
    if (f.size() - pos < 4) return std::nullopt;
    const bool last = f[pos] & 0x80;
    pos += 4 + be(f, pos + 1, 3);
    if (pos > f.size()) return std::nullopt;
    if (last) return slice(f, pos, f.size());
  }
}

// Ogg: the pages after the identification, comment and setup packets, as
// serial, flags, granule position, lacing and body (their sequence numbers
// and checksums change when the comment takes another number of pages), and
// whatever follows the last whole page.
std::optional<Bytes> oggAudio(const Bytes& f) {
  struct Page {
    size_t at, size;
    Bytes lacing;
  };
  std::vector<Page> pages;
  size_t pos = afterId3v2(f);
  while (textAt(f, pos, "OggS") && f.size() - pos >= 27 && f.size() - pos - 27 >= f[pos + 26]) {
    Page page{pos, 27u + f[pos + 26], slice(f, pos + 27, pos + 27 + f[pos + 26])};
    for (uint8_t lace : page.lacing) page.size += lace;
    if (page.size > f.size() - pos) break;
    pos += page.size;
    pages.push_back(std::move(page));
  }
  // The comment and setup packets start on the second page and end a page.
  size_t first = 1, ended = 0;
  for (; first < pages.size() && ended < 2; ++first)
    for (size_t i = 0; i < pages[first].lacing.size(); ++i)
      if (pages[first].lacing[i] < 255 && ++ended == 2 && i + 1 != pages[first].lacing.size()) return std::nullopt;
  if (pages.empty() || ended < 2) return std::nullopt;
  Bytes audio;
  for (size_t p = first; p < pages.size(); ++p) {
    const Page& page = pages[p];
    audio.insert(audio.end(), f.begin() + static_cast<std::ptrdiff_t>(page.at + 5),
                 f.begin() + static_cast<std::ptrdiff_t>(page.at + 18));  // flags, granule, serial
    audio.insert(audio.end(), f.begin() + static_cast<std::ptrdiff_t>(page.at + 26),
                 f.begin() + static_cast<std::ptrdiff_t>(page.at + page.size));
  }
  audio.insert(audio.end(), f.begin() + static_cast<std::ptrdiff_t>(pos), f.end());
  return audio;
}

// MP4: the bodies of the top-level media data boxes, in order.
std::optional<Bytes> mp4Audio(const Bytes& f) {
  Bytes media;
  bool any = false;
  for (size_t pos = 0; pos < f.size();) {
    if (f.size() - pos < 8) return std::nullopt;
    uint64_t size = be(f, pos, 4), header = 8;
    if (size == 1) {
      if (f.size() - pos < 16) return std::nullopt;
      size = uint64_t(be(f, pos + 8, 4)) << 32 | be(f, pos + 12, 4);
      header = 16;
    } else if (size == 0) {
      size = f.size() - pos;
    }
    if (size < header || size > f.size() - pos) return std::nullopt;
    if (textAt(f, pos + 4, "mdat")) {
      any = true;
      media.insert(media.end(), f.begin() + static_cast<std::ptrdiff_t>(pos + header),
                   f.begin() + static_cast<std::ptrdiff_t>(pos + size));
    }
    pos += size;
  }
  if (!any) return std::nullopt;
  return media;
}

// ASF: everything after the header object.
std::optional<Bytes> asfAudio(const Bytes& f) {
  static const Bytes kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  if (f.size() < 24 || !std::equal(kHeaderObject.begin(), kHeaderObject.end(), f.begin())) return std::nullopt;
  const uint64_t size = le32(f, 16) | uint64_t(le32(f, 20)) << 32;
  if (size < 24 || size > f.size()) return std::nullopt;
  return slice(f, static_cast<size_t>(size), f.size());
}

// The audio of a file laid out as `audio` reads it is the same after the
// write; a file whose layout could not be read before proves nothing.
template <std::optional<Bytes> (*audio)(const Bytes&)>
bool sameAudio(const Bytes& before, const Bytes& after) {
  const auto was = audio(before);
  if (!was) return true;
  const auto now = audio(after);
  return now && *now == *was;
}

struct Writer {
  const char* name;
  int target;
  bool (*unchanged)(const Bytes& before, const Bytes& after);
};

constexpr Writer kWriters[] = {
    {"MP3 ID3v1 and ID3v2", formats::target::kMp3Id3v1, sameMpegAudio},
    {"MP3 ID3v2", formats::target::kMp3Id3v2, sameAfterHeadTag},
    {"MP3 APE", formats::target::kMp3Ape, sameBeforeEndTags},
    {"FLAC comments", formats::target::kFlacComments, sameAudio<flacAudio>},
    {"Ogg comments", formats::target::kOggComments, sameAudio<oggAudio>},
    {"MP4", formats::target::kMp4, sameAudio<mp4Audio>},
    {"WMA", formats::target::kWma, sameAudio<asfAudio>},
};

Bytes contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one writer did wrong with `input`; empty when nothing.
std::string check(const Writer& writer, const Bytes& input, const std::string& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  formats::TagWrite write;
  write.values.title = "Fuzz \xCE\xA9 title";
  write.values.artist = "Artist";
  write.values.comment = std::string(40, 'c');
  write.values.genre = "Rock";
  write.track = 7;
  const std::string failure = formats::writeTags(writer.target, path, write);
  const Bytes after = contents(path);
  std::string problem;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    if (entry.path() != fs::path(path)) problem += "left " + entry.path().filename().string() + "; ";
  if (!failure.empty()) {
    if (after != input) problem += "failed (" + failure + ") but changed the file; ";
  } else if (!writer.unchanged(input, after)) {
    problem += "changed bytes outside the tag; ";
  }
  return problem.empty() ? problem : std::string(writer.name) + ": " + problem;
}

}  // namespace

std::vector<std::string_view> writerTargetNames() { return {"tag_writers"}; }

bool runWriterTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchPath,
                     std::string& broken) {
  if (target != "tag_writers") return false;
  const Bytes input(data, data + size);
  for (const Writer& writer : kWriters) {
    broken += check(writer, input, scratchPath);
    // A file a writer left beside the input would be blamed on the next.
    for (const auto& entry : fs::directory_iterator(fs::path(scratchPath).parent_path()))
      if (entry.path() != fs::path(scratchPath)) fs::remove_all(entry.path());
  }
  return true;
}

}  // namespace sondrel::fuzz
