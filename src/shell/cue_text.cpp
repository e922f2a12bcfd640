/*
 * Turns the raw bytes of a cue sheet into UTF-8 lines. cueSheetLines removes a UTF-8 byte-order
 * mark, or converts a sheet marked as UTF-16, then splits at CR, LF or CRLF and drops empty lines.
 * Lines that are already valid UTF-8 are kept as they are. The rest are converted through one code
 * page detected from all of them together, with Windows-1252 as the fallback.
 */
#include "shell/cue_text.h"

#include <array>
#include <cstdint>
#include <optional>

#include "shell/code_page.h"

namespace sondrel::shell {
namespace {

// Expects a code point no higher than 0x10FFFF; for example, U+20AC gives the bytes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
    else return false;
    // Rejects a lead byte followed by fewer continuation bytes than it announces, such as E2 as
    // the second-to-last byte.
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below 0x80, and is rejected as overlong. Lead bytes F5 to
    // F7 pass the mask test but fail the 0x10FFFF limit.
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their C1 code, as
// Windows itself maps them.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string windows1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    // Bytes below 0x80 and from 0xA0 up keep their own value as the code point; for example, 0x80
    // becomes U+20AC.
    appendUtf8(out, c >= 0x80 && c <= 0x9F ? kWindows1252High[c - 0x80] : c);
  }
  return out;
}

std::string utf16ToUtf8(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size());
  // An odd trailing byte is dropped.
  const size_t units = s.size() / 2;
  auto unit = [&](size_t k) -> uint32_t {
    const auto a = static_cast<uint8_t>(s[2 * k]), b = static_cast<uint8_t>(s[2 * k + 1]);
    return bigEndian ? uint32_t(a) << 8 | b : uint32_t(b) << 8 | a;
  };
  for (size_t k = 0; k < units; ++k) {
    uint32_t cp = unit(k);
    // A high half followed by a low half joins into one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // an unpaired half
    }
    appendUtf8(out, cp);
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::vector<std::string> cueSheetLines(std::string_view bytes) {
  std::string utf16Text;  // holds the converted text of a UTF-16 sheet
  if (startsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
    // FE FF marks big-endian. utf16Text lives until the function returns, so `bytes` can view it
    // while the lines are split.
    utf16Text = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    bytes = utf16Text;
  }

  std::vector<std::string_view> raw;
  size_t begin = 0;
  while (begin < bytes.size()) {
    // A lone CR or a lone LF each ends a line, and CRLF is treated as one break below. Lines left
    // empty by blank lines or CR CR are dropped.
    size_t end = bytes.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(begin, end - begin);
    if (!line.empty()) raw.push_back(line);
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    begin = end + 1;
  }

  // The code page of the lines that are not UTF-8, judged on all of them
  // together: one title alone is too little to tell.
  std::string legacy;
  // Each line that is not UTF-8 is joined to the sample with a newline after it.
  for (std::string_view line : raw)
    if (!isValidUtf8(line)) legacy.append(line).push_back('\n');
  // No detection runs when every line is already UTF-8.
  const std::optional<std::string> codePage = legacy.empty() ? std::nullopt : detectCodePage(legacy);

  std::vector<std::string> lines;
  lines.reserve(raw.size());
  for (std::string_view line : raw) {
    if (isValidUtf8(line)) {
      lines.emplace_back(line);
      continue;
    }
    // Without a detected code page, which covers ASCII, Latin code pages and failed detection, the
    // line is read as Windows-1252.
    std::optional<std::string> converted = codePage ? codePageToUtf8(line, *codePage) : std::nullopt;
    // A line is never lost to its conversion.
    lines.push_back(converted && !converted->empty() ? std::move(*converted) : windows1252ToUtf8(line));
  }
  return lines;
}

}  // namespace sondrel::shell
