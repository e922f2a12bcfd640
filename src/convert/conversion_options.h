// Reads the options of one output format from the settings, once per file:
// the layout the encoder receives, the encoder's own options and the output
// extension.
#pragma once

#include "convert/encoder_options.h"

namespace sondrel::settings {
class SettingsModel;
}

namespace sondrel::convert {

// `previous` is the layout of the last conversion: a list with no selection
// leaves its part of the layout as it was.
ConversionOptions readConversionOptions(const settings::SettingsModel& s, OutputFormat format,
                                        const OutputLayout& previous = {});

// Whether the output of `options` decodes to exactly the samples its encoder
// received: WAV, FLAC, APE, and WavPack outside its hybrid mode.
bool isLossless(const ConversionOptions& options);

// Why `options` cannot be written at all, naming the setting to change; empty
// when they can. Asked before a batch starts, so that it stops before the
// first file rather than failing on each.
std::string unusableSettingsNotice(const ConversionOptions& options, const settings::SettingsModel& s);

}  // namespace sondrel::convert
