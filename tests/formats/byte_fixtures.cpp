/*
 * Builds raw byte strings for the format tests. There are little- and big-endian integers, ID3
 * synchsafe sizes, ID3v1 and ID3v2 tags and frames, APE tags, FLAC metadata blocks, Ogg pages, a
 * Vorbis identification packet and padded MPEG frames, plus whole-file read and write. Each helper
 * returns a std::string, so tests can concatenate pieces into a file image and compare the result
 * byte for byte.
 */
#include "byte_fixtures.h"

#include <fstream>
#include <iterator>

#include "formats/ogg_page.h"

namespace sondrel::test {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes) {
  // trunc replaces any old contents. A failed open or write is not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le16s(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
// le32s puts the low byte first: 0x80000000 becomes 00 00 00 80.
std::string le32s(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; }
std::string be32s(uint32_t v) { return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string be24s(uint32_t v) { return {char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string synchsafe(uint32_t v) {
  // Each byte holds 7 bits with the top bit clear, which allows 28 bits in all. For example, 300
  // becomes 00 00 02 2C.
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string id3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, const std::string& comment30, uint8_t genre) {
  // Each field is padded with NULs and cut to exactly n bytes, so "TAG" plus 30+30+30+4+30 plus
  // one genre byte makes 128.
  auto field = [](const std::string& s, size_t n) { return (s + std::string(n, '\0')).substr(0, n); };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment30, 30) +
         std::string(1, char(genre));
}

std::string id3v2Frame(int version, const std::string& id, const std::string& body, uint8_t formatFlags) {
  // Version 2.2 frames have a 3-byte size and no flag bytes. Version 4 uses synchsafe sizes and
  // version 3 uses plain big-endian sizes, and both add two flag bytes.
  if (version == 2) return id + be24s(static_cast<uint32_t>(body.size())) + body;
  std::string size = version == 4 ? synchsafe(static_cast<uint32_t>(body.size())) : be32s(static_cast<uint32_t>(body.size()));
  return id + size + std::string(1, '\0') + std::string(1, char(formatFlags)) + body;
}

std::string id3v2Tag(int version, const std::string& frames, size_t padding, uint8_t flags) {
  // The header is "ID3", the major version, revision 0 and the flags. Its synchsafe size counts
  // frames plus padding but not the 10-byte header.
  return std::string("ID3") + char(version) + '\0' + char(flags) +
         synchsafe(static_cast<uint32_t>(frames.size() + padding)) + frames + std::string(padding, '\0');
}

std::string apeTag(const std::vector<std::pair<std::string, std::string>>& items, uint32_t version, bool withHeader) {
  std::string body;
  // Each item is its value length, flags 0, the name, a NUL and the value.
  for (const auto& [name, value] : items) body += le32s(static_cast<uint32_t>(value.size())) + le32s(0) + name + '\0' + value;
  auto frame = [&](uint32_t flags) {
    // The size counts the items plus the 32-byte footer but not a header.
    return "APETAGEX" + le32s(version) + le32s(static_cast<uint32_t>(body.size() + 32)) +
           le32s(static_cast<uint32_t>(items.size())) + le32s(flags) + std::string(8, '\0');
  };
  std::string out;
  // 0xA0000000 sets "has header" and "this is the header". The footer then carries only "has
  // header".
  if (withHeader) out += frame(0xA0000000u);
  return out + body + frame(withHeader ? 0x80000000u : 0);
}

std::string flacBlock(int type, bool last, const std::string& body) {
  // Bit 7 marks the last block, the low bits hold the type, and a 24-bit length follows.
  return std::string(1, char((last ? 0x80 : 0) | type)) + be24s(static_cast<uint32_t>(body.size())) + body;
}

std::string flacStreamInfo(int sampleRate, int channels, int bits, uint64_t samples) {
  std::string b(34, '\0');
  // Bytes 0-1 and 2-3 are the big-endian minimum and maximum block sizes, so 0x10 in the high byte
  // means 0x1000.
  b[0] = 0x10;  // min/max block size 4096
  b[2] = 0x10;
  // Bytes 10-17 pack 20 bits of rate, 3 bits of channels-1, 5 bits of bits-1 and 36 bits of sample
  // count. For 16-bit stereo, 1 sits at bit 41 and 15 at bit 36. Frame sizes and the MD5 field
  // stay zero.
  uint64_t packed = (uint64_t(sampleRate) << 44) | (uint64_t(channels - 1) << 41) | (uint64_t(bits - 1) << 36) |
                    (samples & 0xFFFFFFFFFull);
  for (int i = 0; i < 8; ++i) b[10 + i] = char((packed >> (56 - 8 * i)) & 0xFF);
  return b;
}

std::string oggPage(uint32_t serial, uint32_t sequence, uint64_t granule, uint8_t flags,
                    const std::vector<std::string>& packets) {
  formats::OggPage page;
  page.serial = serial;
  page.sequence = sequence;
  page.granule = granule;
  page.flags = flags;
  formats::Bytes body;
  for (const auto& p : packets) {
    size_t n = p.size();
    // Lacing splits each packet into 255s plus a final value below 255. A 600-byte packet becomes
    // 255, 255, 90, and a 255-byte packet becomes 255, 0, so its end is still marked.
    while (n >= 255) {
      page.lacing.push_back(255);
      n -= 255;
    }
    page.lacing.push_back(static_cast<uint8_t>(n));
    body.insert(body.end(), p.begin(), p.end());
  }
  formats::Bytes out = formats::renderOggPage(page, body);
  return {out.begin(), out.end()};
}

std::string vorbisIdentification(int channels, uint32_t sampleRate, int32_t nominalBitRate) {
  // The packet holds version 0, channels, rate, a zero maximum, the nominal bitrate and a zero
  // minimum, then the blocksize byte and framing flag 1.
  return std::string("\x01vorbis", 7) + le32s(0) + char(channels) + le32s(sampleRate) + le32s(0) +
         le32s(static_cast<uint32_t>(nominalBitRate)) + le32s(0) + char(0xB8) + char(1);
}

std::string mpegFrame(const std::string& header4, size_t length) {
  std::string f = header4;
  // The header is followed by zero fill. A length below 4 truncates the header itself.
  f.resize(length, '\0');
  return f;
}

}  // namespace sondrel::test
