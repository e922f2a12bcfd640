#include <iostream>

#include "app/commands.h"
#include "app/path_check.h"
#include "app/stop_signals.h"
#include "formats/file_info.h"
#include "formats/tag_writer.h"

namespace sondrel::app {

// Changes the fields given on the command line in the tag the property
// window's Apply would write, keeping the others as the file has them.
int tagCommand(const CommandLine& line) {
  const std::string& path = line.operands().front();
  std::optional<unsigned> track;
  if (const auto given = line.value("track")) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(given->c_str(), &end, 10);
    if (given->empty() || *end != '\0' || given->front() == '-' || number > 65535)
      return usageError("--track takes a number from 0 to 65535", &line.command());
    track = static_cast<unsigned>(number);
  }
  if (checkPaths({path}, std::cerr).anyUnusable) return 1;

  // The fields not given are kept as the file has them: another writer must
  // not change them between our read and our write.
  std::string why;
  const auto lock = formats::TagFileLock::acquire(path, why);
  if (!lock) {
    std::cerr << path << ": " << why << '\n';
    return 1;
  }
  const formats::FileInfo info = formats::buildFileInfo(path, formats::typeTextOf(path));
  if (info.target < 0 || !info.tagsEditable) {
    std::cerr << path << ": no tag of this file can be written\n";
    return 1;
  }
  formats::TagWrite write;
  write.values = info.tags;
  auto take = [&](const char* option, std::string& field) {
    if (const auto given = line.value(option)) field = *given;
  };
  take("title", write.values.title);
  take("artist", write.values.artist);
  take("album", write.values.album);
  take("year", write.values.year);
  take("genre", write.values.genre);
  take("comment", write.values.comment);
  if (track) write.track = *track;
  // A signal during the write waits for it to end: the file is then the old
  // one or the new one, and the command ends as the signal asked.
  const StopSignals signals;
  const std::string failure = formats::writeTags(info.target, *lock, write);
  if (!failure.empty()) {
    std::cerr << failure << '\n';
    return 1;
  }
  return signals.received() ? signals.exitCode() : 0;
}

}  // namespace sondrel::app
