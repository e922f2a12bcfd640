// The times the cut options take: seconds, stretches and split stamps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sondrel::app {

// Seconds as "90", "90.5" or "hh:mm:ss" (the last part may carry decimals);
// empty when the text is none of these.
std::optional<double> parseSeconds(const std::string& text);

// "A-B": the stretch from A to B seconds, B after A.
std::optional<std::pair<double, double>> parseStretch(const std::string& text);

// "T1,T2,...": whole seconds, as the split editor takes them.
std::optional<std::vector<int>> parseStamps(const std::string& text);

}  // namespace sondrel::app
