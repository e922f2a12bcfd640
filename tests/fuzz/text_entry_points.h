// The entry points of the text fuzz targets: cue sheets (bytes to lines in
// the detected encoding, the parse, the tracks' stretches and the search for
// the audio they name), the profile file (the parse and the rewrite) and the
// settings file (the settings model loading, saving and loading it again). The libFuzzer programs and the
// regression test of test_settings run the same code, so an input that once
// crashed a target is replayed exactly as found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::fuzz {

// Every target's name, as the fuzz programs and the corpus folders are named.
inline std::vector<std::string_view> textTargetNames() { return {"cue_sheet", "profile_file", "settings_file"}; }

// Runs `target` on `data`, using `scratchFolder` (which exists) for the files
// it reads and writes. False for an unknown name. A broken promise (a line
// that is not UTF-8, a setting that does not come back as saved) aborts.
bool runTextTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchFolder);

}  // namespace sondrel::fuzz
