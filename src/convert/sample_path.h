// How a row's samples travel to its output: through a mixer when the rate or
// the channels change, and as the decoder's own 16-bit integers when nothing
// on the way would change a sample.
#pragma once

#include "convert/encoder_options.h"
#include "convert/output_format.h"
#include "shell/audio_item.h"
#include "shell/decoders.h"

namespace sondrel::convert {

// A mixer comes in between when the rate or the channels change, and always
// for WMA (its writer takes the mixer's layout).
bool needsMixer(const shell::TAudioItem& item, const OutputLayout& layout, OutputFormat format);

// The purpose the row's stream is opened with. A 16-bit source going to a
// 16-bit output with no mixer and no effect is read as integers: the float
// round trip would give back the very same values, only slower.
shell::OpenPurpose conversionPurpose(const shell::TAudioItem& item, const OutputLayout& layout, OutputFormat format,
                                     bool effectsOn);

}  // namespace sondrel::convert
