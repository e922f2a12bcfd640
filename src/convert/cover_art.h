// The cover an output gets: the source's own front cover, or, when it holds
// none, the cover image in its folder (cover.jpg, folder.jpg or front.jpg, in
// any letter case), made smaller when it is larger than the settings allow.
#pragma once

#include <optional>
#include <string>

#include "formats/tag_extras.h"

namespace sondrel::convert {

// `maxSide` 0 keeps the picture as it is; otherwise a picture whose longer
// side has more pixels is scaled down to that side (keeping its shape and
// its kind: a PNG stays a PNG, anything else becomes a JPEG). Nothing when
// there is no cover, or it is no picture Qt can read.
std::optional<formats::Picture> coverFor(const std::string& sourcePath, int maxSide);

// The picture of an image file's bytes, sized down to `maxSide` as above.
std::optional<formats::Picture> fittedPicture(formats::Picture picture, int maxSide);

}  // namespace sondrel::convert
