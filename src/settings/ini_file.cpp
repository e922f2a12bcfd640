/*
 * Reads, edits and writes settings files made of "[section]" headers and "key=value" lines,
 * keeping sections and entries in file order, with lookups that ignore ASCII case. parse splits
 * its input into lines chunk by chunk and hands each line to addParsedLine. That function uses a
 * ParseState of hash indexes to merge repeated headers and drop repeated keys, under limits on
 * line length, bytes kept and bytes read. read checks that the path is a regular file before and
 * after opening it, then parses through a DescriptorReader. serialize and write produce the text
 * again, quoting values that would otherwise lose blanks or quotes, and replace the file through
 * QSaveFile.
 */
#include "settings/ini_file.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace sondrel::settings {
namespace {

constexpr std::string_view kBlanks = " \t";

// Strips only spaces and tabs; a string made only of blanks gives an empty view.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Only A to Z are folded, so names differing in the case of non-ASCII letters count as different.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

// Parsing trims blanks and strips one pair of quotes, so such values get quotes of their own. A
// value that starts with a space is read back with that space, and a value already in quotes gains
// a second pair so that only the outer one is stripped.
bool needsQuotes(std::string_view value) {
  if (value.empty()) return false;
  return kBlanks.find(value.front()) != std::string_view::npos ||
         kBlanks.find(value.back()) != std::string_view::npos || isQuoted(value);
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

// An open file read through a stream; closed with the reader.
class DescriptorReader : public std::streambuf {
 public:
  // Owns fd: the destructor closes it, and copying is deleted so it is closed only once.
  explicit DescriptorReader(int fd) : fd_(fd) {}
  ~DescriptorReader() override { ::close(fd_); }
  DescriptorReader(const DescriptorReader&) = delete;
  DescriptorReader& operator=(const DescriptorReader&) = delete;

 protected:
  // Refills the buffer with one read, retrying when a signal interrupts it; end of file and read
  // errors alike end the stream.
  int_type underflow() override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int fd_;
  std::array<char, 64 * 1024> buffer_{};
};

constexpr const char* kNotRegular = "not a regular file";

}  // namespace

// What parsing needs to find sections and duplicate keys without searching:
// a file of many short lines must not take quadratic time.
struct IniFile::ParseState {
  // Lets a repeated header, in any case, reuse the first section and its first spelling.
  std::unordered_map<std::string, std::size_t> sectionIndex;  // lower-case name -> position
  // A parsed section name is cut at its first ']', so joining with ']' cannot make two different
  // pairs collide.
  std::unordered_set<std::string> keys;                       // lower-case "section]key"
  // The section key lines go to; empty before any usable header or after an unusable one.
  std::optional<std::size_t> current;
  // Bytes of section names, keys and values kept so far, measured against kMaxKeptBytes.
  std::size_t kept = 0;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Rejects control characters other than tab, DEL, and any text that is not valid UTF-8.
bool isCleanText(std::string_view text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // The decoder works lazily: only converting to a QString runs it.
  const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

// Takes surrounding blanks, one optional sign and an optional 0x or 0X prefix for hex.
// "-0x80000000" gives the magnitude 2147483648, which is negated to INT32_MIN; "2147483648" is out
// of range and gives nullopt.
std::optional<int> parseProfileInt(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // "0x" alone is not hex; decimal parsing stops after its 0 and is rejected by the end check.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  // Parse the magnitude wide so that INT_MIN is reachable and overflow is seen.
  long long magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // from_chars accepts a minus sign of its own, so "--5" or "0x-5" would give a negative
  // magnitude; rejecting it allows only one sign.
  if (ec != std::errc() || end != s.data() + s.size() || magnitude < 0) return std::nullopt;
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

IniFile IniFile::parse(std::string_view text) {
  // Goes through the stream parser so that text and files obey the same limits.
  std::istringstream in{std::string(text)};
  return parse(in);
}

// Lines may end in LF or CRLF, and a UTF-8 byte order mark is removed from the first line only.
// Reading stops once the kept bytes reach kMaxKeptBytes or the bytes read reach kMaxReadBytes.
// That check comes before each chunk, so up to one chunk more than the read limit can be read.
IniFile IniFile::parse(std::istream& in) {
  IniFile ini;
  ParseState state;
  std::string line;
  bool overlong = false;
  bool firstLine = true;
  std::array<char, 64 * 1024> chunk{};

  // Runs at every line end, even for a dropped line, so the BOM check and the overlong flag apply
  // only to the line they belong to.
  auto finishLine = [&] {
    if (!overlong) {
      std::string_view view = line;
      if (firstLine && view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
      if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
      ini.addParsedLine(view, state);
    }
    firstLine = false;
    overlong = false;
    line.clear();
  };

  std::size_t read = 0;
  while (in && state.kept < kMaxKeptBytes && read < kMaxReadBytes) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    read += got;
    std::string_view data(chunk.data(), got);
    while (!data.empty()) {
      const auto newline = data.find('\n');
      const std::string_view piece = data.substr(0, newline);
      if (!overlong) {
        // A line longer than kMaxLineBytes is dropped whole: its text so far is cleared, and the
        // flag keeps its remaining pieces out until its newline.
        if (line.size() + piece.size() > kMaxLineBytes) {
          overlong = true;
          line.clear();
        } else {
          line.append(piece);
        }
      }
      // No newline in the rest of the chunk: the piece stays in line and the next chunk continues
      // it.
      if (newline == std::string_view::npos) break;
      finishLine();
      data.remove_prefix(newline + 1);
    }
  }
  // A last line without a newline, including one cut off by the read limit, is still handed over;
  // an overlong one only resets the state.
  if (!line.empty() || overlong) finishLine();
  return ini;
}

// A header's name is the trimmed text between '[' and the first ']', and anything after the ']' is
// ignored. Key lines need an '=' and a current section. The value may be empty and loses one pair
// of surrounding quotes after trimming.
void IniFile::addParsedLine(std::string_view raw, ParseState& state) {
  if (state.kept >= kMaxKeptBytes) return;
  const std::string_view line = trim(raw);
  if (line.empty()) return;
  if (line.front() == '[') {
    const auto close = line.find(']');
    const std::string_view name = close == std::string_view::npos ? std::string_view{} : trim(line.substr(1, close - 1));
    // Keys under a header we cannot use belong to no section and are dropped.
    if (name.empty() || !isCleanText(name)) {
      state.current.reset();
      return;
    }
    const auto [it, isNew] = state.sectionIndex.emplace(lowered(name), sections_.size());
    if (isNew) {
      sections_.push_back(Section{std::string(name), {}});
      state.kept += name.size();
    }
    state.current = it->second;
    return;
  }
  const auto equals = line.find('=');
  // Lines without '=', and key lines before any usable header, are dropped.
  if (!state.current || equals == std::string_view::npos) return;
  const std::string_view key = trim(line.substr(0, equals));
  std::string_view value = trim(line.substr(equals + 1));
  if (key.empty() || !isCleanText(key) || !isCleanText(value)) return;
  if (isQuoted(value)) value = value.substr(1, value.size() - 2);
  Section& section = sections_[*state.current];
  // The first occurrence of a key in a section wins; later ones, in any case, are dropped.
  if (!state.keys.insert(lowered(section.name) + ']' + lowered(key)).second) return;
  section.entries.push_back(Entry{std::string(key), std::string(value)});
  state.kept += key.size() + value.size();
}

IniFile IniFile::read(const std::filesystem::path& file) {
  std::string problem;
  return read(file, problem);
}

// A missing file yields an empty IniFile with problem left empty, so callers can tell an absent
// file from a failure.
IniFile IniFile::read(const std::filesystem::path& file, std::string& problem) {
  problem.clear();
  // Opening a FIFO waits for a writer, and opening a device may do anything,
  // so what is there is looked at first; the open file is looked at again in
  // case it was swapped in between, and not waited on meanwhile.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno != ENOENT) problem = systemReason(errno);
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    problem = kNotRegular;
    return {};
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = systemReason(errno);
    return {};
  }
  // From here the reader owns fd, so every return below closes it.
  DescriptorReader reader(fd);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = kNotRegular;
    return {};
  }
  std::istream in(&reader);
  return parse(in);
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  for (Section& s : sections_)
    if (equalsIgnoringCase(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (equalsIgnoringCase(s.name, name)) return &s;
  return nullptr;
}

// Finds the first entry whose key matches, ignoring case; a missing section or key gives nullopt,
// while an empty value gives an empty string.
std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const Entry& e : s->entries)
    if (equalsIgnoringCase(e.key, key)) return e.value;
  return std::nullopt;
}

// Updates in place and takes the caller's spelling for both the section and the key, so changing
// only their case renames them. New sections and keys go at the end.
void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = findSection(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  } else {
    s->name = section;
  }
  for (Entry& e : s->entries) {
    if (equalsIgnoringCase(e.key, key)) {
      e.key = key;
      e.value = value;
      return;
    }
  }
  s->entries.push_back(Entry{std::string(key), std::string(value)});
}

// Indexes this file first so that each of other's entries is checked in constant time. Only
// entries whose section and key are both absent are added, and existing values are kept. New
// sections keep other's spelling and order, and a section of other with no added entry is not
// created.
void IniFile::addMissingFrom(const IniFile& other) {
  std::unordered_map<std::string, std::size_t> sectionIndex;
  std::unordered_set<std::string> keys;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const std::string name = lowered(sections_[i].name);
    sectionIndex.emplace(name, i);
    for (const Entry& e : sections_[i].entries) keys.insert(name + ']' + lowered(e.key));
  }
  for (const Section& theirs : other.sections_) {
    const std::string name = lowered(theirs.name);
    for (const Entry& e : theirs.entries) {
      if (!keys.insert(name + ']' + lowered(e.key)).second) continue;
      const auto [it, isNew] = sectionIndex.emplace(name, sections_.size());
      if (isNew) sections_.push_back(Section{theirs.name, {}});
      sections_[it->second].entries.push_back(e);
    }
  }
}

// Writes every section header, even for an empty section, followed by its entries, each line
// ending in "\n", with no blank lines.
std::string IniFile::serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    out += '[';
    out += s.name;
    out += "]\n";
    for (const Entry& e : s.entries) {
      out += e.key;
      out += '=';
      if (needsQuotes(e.value)) {
        out += '"';
        out += e.value;
        out += '"';
      } else {
        out += e.value;
      }
      out += '\n';
    }
  }
  return out;
}

bool IniFile::write(const std::filesystem::path& file, std::string& error) const {
  std::error_code ec;
  // Missing parent directories are created first, so that writing into a fresh settings folder
  // works.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // QSaveFile would rename its file over whatever is there.
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes this check.
  if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = kNotRegular;
    return false;
  }
  const std::string& native = file.native();
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file as it was.
  QSaveFile out(QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size()))));
  if (!out.open(QIODevice::WriteOnly)) {
    error = out.errorString().toStdString();
    return false;
  }
  const std::string text = serialize();
  if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    error = out.errorString().toStdString();
    // Discards the partial output; since commit is never reached, the target is untouched.
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) {
    error = out.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace sondrel::settings
