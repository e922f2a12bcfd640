// The command line the converter itself would start for a set of changes to
// first-run settings: the settings read as for one file, then the builder,
// then the split the engine makes. Tables of expected arguments sit next to
// the settings that must produce them, so a builder that writes a wrong
// switch fails here rather than only in a hand-copied line.
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_options.h"
#include "encoders/wav_stream.h"
#include "support/test_support.h"

namespace sondrel::test {

// One control of the options window set as the user would set it: the item
// index of a list, 0/1 for a check box or radio button, a slider position or
// a number.
struct SettingChange {
  std::string control;
  int value = 0;
};
using SettingChanges = std::vector<SettingChange>;

struct ConverterLine {
  convert::ConversionOptions options;
  std::vector<std::string> arguments;  // the program's path first
};

// The line for `format` after applying `changes`, in order, to a fresh
// settings model; programs are looked up in the build tree's bin/.
ConverterLine converterLine(convert::OutputFormat format, const SettingChanges& changes,
                            const std::string& outputPath);

// The PCM the converter feeds the encoder for `layout`.
PcmLayout pcmLayoutOf(const convert::OutputLayout& layout);

}  // namespace sondrel::test
