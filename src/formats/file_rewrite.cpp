/*
 * Carries out writes by replacement. Each function makes a ReplacementFile beside the target,
 * fills its stream from the original and commits only when every step succeeded. rewriteFile lets
 * a ContentWriter stream the new contents. editCopyThenReplace instead copies the whole original,
 * lets an outside editor change the copy by path, and checks the result before committing.
 */
#include "formats/file_rewrite.h"

#include "formats/replacement_file.h"

namespace sondrel::formats {
namespace {

// Keeps only the first non-empty reason, so the earliest cause reaches the user and later general
// messages fall away.
void report(std::string* why, const std::string& text) {
  if (why && why->empty() && !text.empty()) *why = text;
}

}  // namespace

bool rewriteFile(const std::string& path, const ContentWriter& write, std::string* why) {
  std::string reason;
  auto replacement = ReplacementFile::create(path, reason);
  if (!replacement) {
    report(why, reason);
    return false;
  }
  auto original = InputFile::open(replacement->target());
  if (!original) {
    report(why, "it cannot be read");
    return false;
  }
  bool made = false;
  // An exception from the writer counts as a false. Nothing has been committed at that point, so
  // the original stays in place.
  try {
    made = write(*original, replacement->out());
  } catch (const std::exception&) {
    made = false;
  }
  if (!made) {
    // A write error of the new file explains more than the writer's false.
    replacement->out().flush();
    report(why, replacement->writeError());
    return false;
  }
  if (!replacement->commit(reason)) {
    report(why, reason);
    return false;
  }
  return true;
}

bool editCopyThenReplace(const std::string& path, const std::function<bool(const std::string&)>& edit,
                         const std::function<bool(InputFile&, InputFile&)>& check, std::string* why) {
  std::string reason;
  auto replacement = ReplacementFile::create(path, reason);
  if (!replacement) {
    report(why, reason);
    return false;
  }
  auto original = InputFile::open(replacement->target());
  // The writeError is reported first; the general copy message lands only when writeError was
  // empty.
  if (!original || !copyRange(*original, 0, original->size(), replacement->out()) || !replacement->out().flush()) {
    report(why, replacement->writeError());
    report(why, "it cannot be copied");
    return false;
  }
  const std::string copy = replacement->pathForLibraries();
  bool ok = false;
  try {
    ok = edit(copy);
    if (ok) {
      auto edited = InputFile::open(copy);
      ok = edited && check(*original, *edited);
      if (!ok) report(why, "the edited copy did not keep the audio as it was");
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    // Reaches the user only if nothing more specific was reported above, such as the failed check.
    report(why, "the tag library could not save it");
    return false;
  }
  if (!replacement->commit(reason)) {
    report(why, reason);
    return false;
  }
  return true;
}

bool copyRange(InputFile& in, int64_t from, int64_t to, std::ostream& out) {
  // Copies in 64 KiB blocks. An empty range copies nothing and succeeds, while a range past the
  // end of `in` fails before any write.
  constexpr int64_t kBlock = 1 << 16;
  if (from < 0 || to > in.size() || from > to) return false;
  for (int64_t pos = from; pos < to; pos += kBlock) {
    Bytes block;
    if (!in.readExact(pos, std::min(kBlock, to - pos), block)) return false;
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace sondrel::formats
