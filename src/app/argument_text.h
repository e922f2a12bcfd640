// Command-line arguments as Qt text and back, byte for byte: a file name
// that is not valid UTF-8 must still reach the file it names.
#pragma once

#include <QString>
#include <string>

namespace sondrel::app {

// Valid UTF-8 is decoded as such; any other argument keeps each byte above
// 0x7F as a lone surrogate U+DC80..U+DCFF, which no valid UTF-8 decodes to.
QString argumentText(const char* argument);

// The bytes argumentText() was given.
std::string argumentBytes(const QString& text);

}  // namespace sondrel::app
