#include "convert/sample_path.h"

namespace sondrel::convert {

bool needsMixer(const shell::TAudioItem& item, const OutputLayout& layout, OutputFormat format) {
  return item.sampleRate != layout.rate || item.channels != layout.channels || format == OutputFormat::Wma;
}

shell::OpenPurpose conversionPurpose(const shell::TAudioItem& item, const OutputLayout& layout, OutputFormat format,
                                     bool effectsOn) {
  // Whatever changes samples (an effect, the mixer) keeps the float layout it
  // was made for; a deeper source keeps its resolution until the writer rounds.
  const bool untouched = !effectsOn && !needsMixer(item, layout, format);
  return untouched && item.bitsPerSample == 16 && layout.bits == 16 ? shell::OpenPurpose::IntegerConversion
                                                                    : shell::OpenPurpose::Conversion;
}

}  // namespace sondrel::convert
