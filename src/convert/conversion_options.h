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

}  // namespace sondrel::convert
