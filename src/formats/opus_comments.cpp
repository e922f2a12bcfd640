/*
 * Checks and rewrites Ogg Opus comments through TagLib. openOpus accepts a regular file in which
 * TagLib finds an Opus tag. writeOpusComments can first copy every field from another Opus file,
 * then sets the summary fields and saves.
 */
#include "formats/opus_comments.h"

#include <taglib/opusfile.h>
#include <taglib/tstringlist.h>
#include <taglib/xiphcomment.h>

#include <filesystem>

namespace sondrel::formats {
namespace {

TagLib::String toTagLib(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// Opened only when it is a regular file that TagLib reads as Ogg Opus.
std::unique_ptr<TagLib::Ogg::Opus::File> openOpus(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto file = std::make_unique<TagLib::Ogg::Opus::File>(path.c_str(), false);
  if (!file->isValid() || !file->tag()) return nullptr;
  return file;
}

}  // namespace

bool isOpusFile(const std::string& path) {
  try {
    return openOpus(path) != nullptr;
  } catch (...) {
    return false;
  }
}

std::string writeOpusComments(const std::string& path, const TagWrite& w) {
  const std::string failure = "Could not save OPUS Tag to " + path;
  try {
    auto file = openOpus(path);
    if (!file) return failure;
    TagLib::Ogg::XiphComment& comment = *file->tag();
    if (!w.startFrom.empty()) {
      if (const auto start = openOpus(w.startFrom)) {
        // Each copied key replaces the same key in the target; keys only the target has stay.
        for (const auto& [key, values] : start->tag()->fieldListMap()) {
          comment.removeFields(key);
          for (const auto& value : values) comment.addField(key, value, false);
        }
      }
    }
    const auto set = [&comment](const char* key, const std::string& value) {
      comment.removeFields(key);
      // An empty value removes the field rather than writing an empty one.
      if (!value.empty()) comment.addField(key, toTagLib(value));
    };
    const TagSummary& v = w.values;
    set("TITLE", v.title);
    set("ARTIST", v.artist);
    set("ALBUM", v.album);
    set("DATE", v.year);
    set("GENRE", v.genre);
    set("COMMENT", v.comment);
    // Without a track number, TRACKNUMBER keeps whatever the file or the copied fields had.
    if (w.track) set("TRACKNUMBER", std::to_string(*w.track));
    // An empty string means success; any failure or exception gives the same message.
    return file->save() ? std::string() : failure;
  } catch (...) {
    return failure;
  }
}

}  // namespace sondrel::formats
