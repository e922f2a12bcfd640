/*
 * Builds the caption shown next to a slider for its current position. Positions on some sliders
 * stand for a quotient, which is formatted in shortest form with a caller-chosen decimal
 * separator. Other sliders get the plain integer with a unit.
 */
#include "settings/value_labels.h"

#include <charconv>

namespace sondrel::settings {
namespace {

// Shortest text that reads back as the same number: 50, 12.34, 23.9, -2.
std::string shortestQuotient(int position, int divisor, char decimalPoint) {
  // std::to_chars without a format gives the shortest text that reads back as the same double:
  // 1234 / 100 gives "12.34", and 239 / 10 gives "23.9".
  const double value = static_cast<double>(position) / divisor;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // If to_chars fails, to_string is used instead, which writes six decimals.
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
  // The separator is replaced after formatting, since to_chars always writes '.'.
  for (char& c : text)
    if (c == '.') c = decimalPoint;
  return text;
}

}  // namespace

// The slider is matched by its control name. For example, 5000 on "barlowcut" gives "low Cut:50%".
std::string valueLabelText(std::string_view slider, int position, char decimalPoint) {
  const std::string plain = std::to_string(position);
  if (slider == "barlowcut") return "low Cut:" + shortestQuotient(position, 100, decimalPoint) + "%";
  if (slider == "barhighcut") return "HighCut:" + shortestQuotient(position, 100, decimalPoint) + "%";
  if (slider == "barbandlowcut") return "low Cut:" + plain + " hz";
  if (slider == "barbandhighcut") return "High Cut:" + plain + " hz";
  if (slider == "baroggquality") return "Value:" + shortestQuotient(position, 100, decimalPoint);
  if (slider == "barwpbs") return "Value:" + shortestQuotient(position, 10, decimalPoint);
  if (slider == "barwpks") return "Value:" + plain;
  if (slider == "barmpcquality") return "Quality:" + shortestQuotient(position, 100, decimalPoint);
  if (slider == "baraacquality") return "Quality:" + plain;
  if (slider == "baraacabr") return "Bitrate:" + plain + " kbps";
  if (slider == "baraacbandwith") return "Value:" + plain + " hz";
  if (slider == "baropusbitrate") return "Bitrate:" + plain + " kbps";
  if (slider == "baropuscomplexity") return "Complexity:" + plain;
  // A slider with no label gets an empty string.
  return {};
}

}  // namespace sondrel::settings
