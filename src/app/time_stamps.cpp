/*
 * Parses the cut options' time texts: parseSeconds reads one value of up to three colon-separated
 * parts, and parseStretch and parseStamps split their text on a dash or on commas and pass each
 * piece to it.
 */
#include "app/time_stamps.h"

#include <cmath>
#include <cstdlib>

namespace sondrel::app {

std::optional<double> parseSeconds(const std::string& text) {
  double total = 0;
  size_t at = 0;
  int parts = 0;
  while (true) {
    const size_t colon = text.find(':', at);
    const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    const bool last = colon == std::string::npos;
    // Only the last part may hold a decimal point, so "1.5:30" fails, and signs or spaces never
    // pass.
    if (part.empty() || part.find_first_not_of(last ? "0123456789." : "0123456789") != std::string::npos)
      return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    // Each earlier part counts sixty of the next: "1:02:03.5" gives (1*60+2)*60+3.5 = 3723.5.
    total = total * 60 + value;
    if (++parts > 3) return std::nullopt;
    if (last) break;
    at = colon + 1;
  }
  return total;
}

std::optional<std::pair<double, double>> parseStretch(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const auto from = parseSeconds(text.substr(0, dash));
  const auto to = parseSeconds(text.substr(dash + 1));
  if (!from || !to || !(*to > *from)) return std::nullopt;
  return std::make_pair(*from, *to);
}

std::optional<std::vector<int>> parseStamps(const std::string& text) {
  std::vector<int> stamps;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const auto seconds = parseSeconds(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // Each stamp must be whole and at most 24 hours; one empty piece, as in "5,,9", fails the
    // whole list.
    if (!seconds || *seconds != std::floor(*seconds) || *seconds > 24 * 3600.0) return std::nullopt;
    stamps.push_back(static_cast<int>(*seconds));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return stamps;
}

}  // namespace sondrel::app
