#include "shell/embedded_cue.h"

#include <algorithm>

#include "shell/cue_text.h"

#include "formats/ape_tag.h"
#include "formats/text_encoding.h"

namespace sondrel::shell {

EmbeddedCue readEmbeddedCue(const std::string& path) {
  EmbeddedCue cue;
  formats::TAPETag tag;
  if (!tag.Read(path) || !tag.Present() || tag.Version() != 2000) return cue;
  for (const auto& item : tag.Items()) {
    if (!formats::equalsIgnoreCase(item.name, "Cuesheet")) continue;
    // The first item of the name counts, as with any tag field. Several
    // values are separated by zero bytes; the first is the sheet.
    const auto end = std::find(item.stored.begin(), item.stored.end(), uint8_t{0});
    const bool hasText = std::any_of(item.stored.begin(), end, [](uint8_t b) { return b > ' '; });
    if (!hasText) return cue;
    if (static_cast<size_t>(end - item.stored.begin()) > kMaxCueSheetBytes) {
      cue.state = EmbeddedCueState::TooLarge;
      return cue;
    }
    cue.state = EmbeddedCueState::Sheet;
    cue.text.assign(item.stored.begin(), end);
    return cue;
  }
  return cue;
}

}  // namespace sondrel::shell
