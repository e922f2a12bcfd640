// The entry point of the tag writer fuzz target: every tag writer writes into
// a copy of the input, and what it leaves is checked. The libFuzzer program
// and the regression test of test_formats run the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::fuzz {

std::vector<std::string_view> writerTargetNames();

// Runs `target` on `data`, written to `scratchPath` (alone in its folder)
// before each writer. `broken` says what a writer did wrong: changed bytes
// outside its tag, changed the file although it failed, or left a file
// beside it. False for an unknown name.
bool runWriterTarget(std::string_view target, const uint8_t* data, size_t size, const std::string& scratchPath,
                     std::string& broken);

}  // namespace sondrel::fuzz
