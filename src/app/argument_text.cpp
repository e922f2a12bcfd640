/*
 * Converts command-line arguments to QString and back without losing any byte. Valid UTF-8 is
 * decoded as usual. For any other argument, ASCII bytes stay as they are and each higher byte
 * becomes the character U+DC00 plus that byte. argumentBytes undoes this by subtracting the base
 * from every such character, and encodes plain text back to UTF-8.
 */
#include "app/argument_text.h"

#include <QByteArray>

#include <algorithm>

namespace sondrel::app {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The escape range is U+DC80..U+DCFF; for example, byte 0xE9 becomes U+DCE9 and comes back as
// 0xE9.
bool isEscapedByte(QChar c) { return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF; }

}  // namespace

QString argumentText(const char* argument) {
  const QByteArray bytes(argument);
  const QString decoded = QString::fromUtf8(bytes);
  // Decoding replaces what is not UTF-8, so only valid text comes back whole.
  if (decoded.toUtf8() == bytes) return decoded;
  QString escaped;
  escaped.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    escaped.append(value < 0x80 ? QChar(value) : QChar(static_cast<char16_t>(kEscapeBase + value)));
  }
  return escaped;
}

std::string argumentBytes(const QString& text) {
  if (std::none_of(text.begin(), text.end(), isEscapedByte)) return text.toStdString();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (const QChar c : text)
    bytes.push_back(static_cast<char>(isEscapedByte(c) ? c.unicode() - kEscapeBase : c.unicode()));
  return bytes;
}

}  // namespace sondrel::app
