#include "shell/code_page.h"

#include <iconv.h>
#include <uchardet.h>

#include <array>
#include <cerrno>
#include <memory>
#include <type_traits>

namespace sondrel::shell {
namespace {

// Answers that mean "Latin letters": the detector often calls a short
// Windows-1252 text Windows-1250 or ISO-8859-2, and a wrong guess there turns
// letters into others, which is worse than the common default.
bool isLatinFamily(std::string_view name) {
  constexpr std::array<std::string_view, 16> kLatin = {
      "ASCII",        "UTF-8",        "WINDOWS-1250", "WINDOWS-1252", "WINDOWS-1254",     "WINDOWS-1257",
      "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-9",       "ISO-8859-10",
      "ISO-8859-13",  "ISO-8859-15",  "ISO-8859-16",  "MAC-CENTRALEUROPE"};
  for (auto latin : kLatin)
    if (name == latin) return true;
  return false;
}

// UTF-16 and UTF-32 are no code pages of lines: their text was already cut
// at the bytes of line ends, and a stray pair of bytes that looks like their
// byte-order mark would turn a line into nothing or into other letters.
bool isWideUnicode(std::string_view name) { return name.starts_with("UTF-") || name.starts_with("X-ISO-10646"); }

struct DetectorDeleter {
  void operator()(uchardet_t d) const { uchardet_delete(d); }
};

struct IconvCloser {
  iconv_t cd;
  ~IconvCloser() { iconv_close(cd); }
};

}  // namespace

std::optional<std::string> detectCodePage(std::string_view sample) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(uchardet_new());
  if (!detector || uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return std::nullopt;
  uchardet_data_end(detector.get());
  const std::string name = uchardet_get_charset(detector.get());
  if (name.empty() || isLatinFamily(name) || isWideUnicode(name)) return std::nullopt;
  return name;
}

std::optional<std::string> codePageToUtf8(std::string_view text, const std::string& codePage) {
  const iconv_t cd = iconv_open("UTF-8", codePage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const IconvCloser closer{cd};
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = out.data();
  size_t outLeft = out.size();
  // Every byte of a single-byte page gives at most 4 UTF-8 bytes, so the
  // output cannot run out of room; any failure is a byte the page lacks.
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &to, &outLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace sondrel::shell
