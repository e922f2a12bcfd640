// The command line of each encoder program, built from its typed options. The
// engine splits a line into arguments itself, so the output name is quoted
// and the program folder quoted when it holds a blank.
#pragma once

#include <string>

#include "convert/encoder_options.h"

namespace sondrel::convert {

// Each builder gives the whole command line; `programFolder` ends with "/".
std::string commandLine(const LameOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const OggOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const WavPackOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const MpcOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const AacOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const ApeOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const FlacOptions& o, const std::string& programFolder, const std::string& out);
std::string commandLine(const OpusOptions& o, const std::string& programFolder, const std::string& out);

// The command line for the encoder of `options`, or empty for WAV and WMA
// (written by us).
std::string commandLineFor(const EncoderOptions& options, const std::string& programFolder, const std::string& out);

// The shortest decimal text of value / divisor: 275/100 "2.75", 300/100 "3".
std::string quotientText(int value, int divisor);

}  // namespace sondrel::convert
