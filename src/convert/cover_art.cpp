/*
 * Finds and prepares a cover picture for an output. coverFor first tries the source's embedded
 * front cover, then falls back to a named JPEG in the source's folder, read as raw bytes. Both
 * paths end in fittedPicture. fittedPicture reads only the image header through Qt to fill in
 * size, kind and depth, and it decodes and re-encodes the image only when the longer side is over
 * the limit.
 */
#include "convert/cover_art.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace sondrel::convert {
namespace {

namespace fs = std::filesystem;

// A cover larger than this is no cover but something else named like one.
constexpr std::uintmax_t kMaxCoverBytes = 16u << 20;

std::string lower(std::string text) {
  // Each char goes through unsigned char so that tolower never gets a negative value from a
  // non-ASCII byte.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The cover image beside `sourcePath`: cover.jpg before folder.jpg before
// front.jpg, whatever their letter case.
std::optional<std::string> folderCoverFile(const std::string& sourcePath) {
  static constexpr std::array<std::string_view, 3> kNames = {"cover.jpg", "folder.jpg", "front.jpg"};
  std::array<std::string, 3> found;
  std::error_code ec;
  const fs::path folder = fs::path(sourcePath).parent_path();
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = lower(it->path().filename().string());
    for (size_t i = 0; i < kNames.size(); ++i) {
      std::error_code typeError;
      // A slot keeps the first matching entry the iteration yields, so when two names differ only
      // in case, directory order decides which is kept. An entry whose type cannot be read counts
      // as not a regular file.
      if (name == kNames[i] && found[i].empty() && it->is_regular_file(typeError)) found[i] = it->path().string();
    }
  }
  // Slots are scanned in kNames order, which sets the priority no matter in what order the entries
  // were met.
  for (const std::string& path : found)
    if (!path.empty()) return path;
  return std::nullopt;
}

std::optional<std::string> readSmallFile(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0 || size > kMaxCoverBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<formats::Picture> fittedPicture(formats::Picture picture, int maxSide) {
  if (picture.data.empty() || picture.data.size() > kMaxCoverBytes) return std::nullopt;
  // fromRawData wraps picture.data without copying, so picture.data must stay unchanged while the
  // reader uses it. It is replaced only after the reader's last use.
  const QByteArray bytes = QByteArray::fromRawData(picture.data.data(), static_cast<qsizetype>(picture.data.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Reading only the header gives the dimensions without decoding; an invalid size means Qt cannot
  // read the format.
  const QSize size = reader.size();
  if (!size.isValid()) return std::nullopt;
  picture.mimeType = formats::imageMimeType(picture.data);
  if (picture.mimeType.empty()) return std::nullopt;
  picture.width = size.width();
  picture.height = size.height();
  picture.depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
  // Example: 1200x800 with maxSide 500 goes on to be scaled, to 500 wide and about 333 high. With
  // maxSide 1200 it returns at once, keeping its original bytes.
  if (maxSide <= 0 || std::max(size.width(), size.height()) <= maxSide) return picture;

  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const QImage scaled = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const bool png = picture.mimeType == "image/png";
  QByteArray encoded;
  QBuffer out(&encoded);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, png ? "png" : "jpg");
  if (!png) writer.setQuality(90);
  // JPEG has no alpha, so non-PNG output is flattened to 24-bit RGB before writing, which is why
  // depth is later set to 24.
  if (!writer.write(png ? scaled : scaled.convertToFormat(QImage::Format_RGB888))) return std::nullopt;
  picture.data.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
  picture.mimeType = png ? "image/png" : "image/jpeg";
  picture.width = scaled.width();
  picture.height = scaled.height();
  picture.depth = png ? scaled.depth() : 24;
  return picture;
}

std::optional<formats::Picture> coverFor(const std::string& sourcePath, int maxSide) {
  // An embedded cover that cannot be fitted falls through to the folder file rather than ending
  // the search.
  if (auto embedded = formats::readFrontCover(sourcePath))
    if (auto fitted = fittedPicture(std::move(*embedded), maxSide)) return fitted;
  const auto file = folderCoverFile(sourcePath);
  if (!file) return std::nullopt;
  const auto bytes = readSmallFile(*file);
  if (!bytes) return std::nullopt;
  formats::Picture picture;
  picture.data = *bytes;
  return fittedPicture(std::move(picture), maxSide);
}

}  // namespace sondrel::convert
