/*
 * Parses a Vorbis comment block into a vendor string and an ordered list of name/value items,
 * finds fields by name regardless of letter case, and renders a block back from a vendor and
 * items. Every length in the block is a little-endian 32-bit count.
 */
#include "formats/vorbis_comment.h"

#include "formats/text_encoding.h"

namespace sondrel::formats {

void TVorbisComment::Reset() {
  vendor_.clear();
  items_.clear();
  endOffset_ = 0;
}

bool TVorbisComment::Parse(ByteView block) {
  Reset();
  // The seven-byte 0x03 "vorbis" prefix is skipped when present, so a block without it parses the
  // same way.
  size_t pos = hasText(block, 0, "\x03vorbis") ? 7 : 0;
  uint32_t vendorLength = le32(block, pos);
  if (!fits(block, pos + 4, vendorLength)) return false;
  vendor_ = legacyToUtf8(block.subspan(pos + 4, vendorLength));
  pos += 4 + vendorLength;
  if (!fits(block, pos, 4)) return false;
  uint32_t count = le32(block, pos);
  pos += 4;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = le32(block, pos);
    if (!fits(block, pos, 4) || !fits(block, pos + 4, length)) return false;
    std::string item = legacyToUtf8(block.subspan(pos + 4, length));
    pos += 4 + length;
    auto eq = item.find('=');
    // An item with no '=' is kept with its whole text as the name and an empty value.
    if (eq == std::string::npos)
      items_.emplace_back(item, std::string());
    else
      items_.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    // Updated after each item, so a block cut short leaves EndOffset at the end of the last whole
    // item.
    endOffset_ = pos;
  }
  endOffset_ = pos;
  return true;
}

std::string TVorbisComment::Field(std::string_view name) const {
  for (const auto& [key, value] : items_)
    if (equalsIgnoreCase(key, name)) return value;
  return {};
}

std::string TVorbisComment::Artist() const {
  auto v = Field("ARTIST");
  return v.empty() ? Field("PERFORMER") : v;
}

std::string TVorbisComment::Comment() const {
  auto v = Field("COMMENT");
  return v.empty() ? Field("DESCRIPTION") : v;
}

uint8_t TVorbisComment::Track() const { return trackNumberValue(Field("TRACKNUMBER")); }

uint8_t trackNumberValue(std::string_view text) {
  // Only the text before '/' counts, so "3/12" gives 3. A value outside 0..255, or text that is
  // not a number, gives 0.
  auto number = parseInteger(text.substr(0, text.find('/')));
  return number && *number >= 0 && *number <= 255 ? static_cast<uint8_t>(*number) : 0;
}

Bytes TVorbisComment::Render(std::string_view vendor, const Items& items, bool vorbisPacket) {
  Bytes out;
  if (vorbisPacket) putText(out, "\x03vorbis");
  putLe32(out, static_cast<uint32_t>(vendor.size()));
  putText(out, vendor);
  putLe32(out, static_cast<uint32_t>(items.size()));
  for (const auto& [key, value] : items) {
    // Each item's length covers name, '=' and value; e.g. TITLE=abc is 9.
    putLe32(out, static_cast<uint32_t>(key.size() + 1 + value.size()));
    putText(out, key);
    out.push_back('=');
    putText(out, value);
  }
  // The trailing 1 is the framing byte that ends a Vorbis packet.
  if (vorbisPacket) out.push_back(1);
  return out;
}

}  // namespace sondrel::formats
