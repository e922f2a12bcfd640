// The entry points of the reader fuzz targets, one per header or tag reader.
// The libFuzzer programs and the regression test of test_formats run the same
// code, so an input that once crashed a reader is replayed exactly as found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::fuzz {

// Every target's name, as the fuzz programs and the corpus folders are named.
std::vector<std::string_view> readerTargetNames();

// Runs `target` on `data`. Targets that read files get it as the file at
// `scratchPath` (and may write a tag back into it). False for an unknown name.
bool runReaderTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchPath);

}  // namespace sondrel::fuzz
