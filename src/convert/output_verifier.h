// The check of a lossless output: a digest of the samples exactly as the
// encoder receives them, taken while the file is written, against the same
// digest of the finished file decoded back. One verifier per file, so files
// converted side by side keep their own.
#pragma once

#include <memory>
#include <string>

#include "audio/stream.h"
#include "convert/encoder_options.h"

namespace sondrel::convert {

class OutputVerifier {
 public:
  // Starts the digest of what `feed` gives the encoder from now on (after the
  // effects, packed to the output's depth); null unless `options` ask for the
  // check. The feed may end before the verifier.
  static std::unique_ptr<OutputVerifier> watch(audio::Stream& feed, const ConversionOptions& options);

  // True when the file at `outputPath` decodes to the same samples, as many
  // of them, in the same layout, as were fed.
  bool matches(const std::string& outputPath) const;

 private:
  struct Fed;
  explicit OutputVerifier(std::shared_ptr<Fed> fed) : fed_(std::move(fed)) {}
  // Shared with the feed's sink, which may outlive or predecease the verifier.
  std::shared_ptr<Fed> fed_;
};

}  // namespace sondrel::convert
