#include "convert/converter.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>

#include "audio/encoder.h"
#include "audio/mixer.h"
#include "audio/stretch_source.h"
#include "audio/wma_writer.h"
#include "convert/command_lines.h"
#include "convert/conversion_options.h"
#include "convert/conversion_parts.h"
#include "convert/naming.h"
#include "convert/output_verifier.h"
#include "convert/sample_path.h"
#include "shell/decoders.h"
#include "shell/folders.h"
#include "shell/list_texts.h"

namespace sondrel::convert {
namespace {

const char* encoderName(OutputFormat format) {
  static constexpr const char* kNames[] = {"WAVE", "MP3", "WMA", "OGG", "", "FLAC", "WavPack", "MPC", "AAC/MP4"};
  return kNames[formatNumber(format) - 1];
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool makeFolder(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) || shell::ForceFolder(folder);
}

std::string batchCaption(OutputFormat format) {
  static constexpr const char* kKinds[] = {"WAV", "MP3", "WMA", "OGG", "APE", "FLAC", "WavPack", "MPC",
                                           "AAC/MP4/M4A/M4B"};
  return std::string("Convert Audio Files to ") + kKinds[formatNumber(format) - 1] + " Files";
}

namespace {

class EncoderWriter : public OutputWriter {
 public:
  explicit EncoderWriter(std::unique_ptr<audio::Encoder> encoder) : encoder_(std::move(encoder)) {}
  bool write(const uint8_t*, size_t, audio::SampleFormat) override { return encoder_->active(); }
  bool finish() override { return encoder_->stop(); }

 private:
  std::unique_ptr<audio::Encoder> encoder_;
};

class WmaFileWriter : public OutputWriter {
 public:
  explicit WmaFileWriter(std::unique_ptr<audio::WmaWriter> wma) : wma_(std::move(wma)) {}
  bool write(const uint8_t* data, size_t bytes, audio::SampleFormat format) override {
    return bytes == 0 || wma_->write(data, bytes, format);
  }
  bool finish() override { return wma_->close(); }

 private:
  std::unique_ptr<audio::WmaWriter> wma_;
};

}  // namespace

Converter::Converter(const audio::Engine& engine, const settings::SettingsModel& settings, shell::FileList& list,
                     shell::UserPort& port, ProgressView& progress, std::string programFolder)
    : engine_(engine),
      settings_(settings),
      list_(list),
      port_(port),
      progress_(progress),
      programFolder_(std::move(programFolder)),
      outputFolder_(settings.text("efolder")) {}

std::string Converter::OutputFileName(const std::string& source, const std::string& extension,
                                      const std::set<std::string>& reserved) {
  outputFolder_ = shell::AddSlash(outputFolder_);
  if (extension.empty()) return {};
  const auto taken = [&reserved](const std::string& path) { return reserved.count(path) > 0 || fileExists(path); };
  // Every reserved name stands for a file counted as converted before this one.
  const int trackIndex = convertedCount_ + static_cast<int>(reserved.size());
  std::string result = UniqueOutputName(outputFolder_, source, extension, trackIndex, settings_.check("coverwrite"),
                                        settings_.list("namecom") == 1, taken);
  if (!makeFolder(outputFolder_))
    throw ConversionError("Cannot create " + outputFolder_, ConversionError::Scope::Batch);
  return result;
}

void Converter::cancel() {
  for (int i = 0; i < list_.rowCount(); ++i) list_.setChecked(i, false);
  // Count again, so that the status bar and the commands see no checked row.
  list_.listClicked();
  cancelRequested_ = true;
}

void Converter::failed(const ConversionError& error) {
  port_.showError(error.what());
  ++failures_;
  // The file adds nothing to the total, so the bar still ends full.
  progress_.setTotalMaximum(progress_.totalMaximum() - 100);
}

bool Converter::hasRowsToConvert() {
  if (list_.rowCount() == 0) {
    port_.showInfo("Please add audio file to list!");
    return false;
  }
  if (list_.checkedCount() == 0) {
    port_.showInfo("Please select audio files to convert!");
    return false;
  }
  return true;
}

void Converter::ConvertChecked(OutputFormat format) {
  if (!hasRowsToConvert()) return;
  if (!beginCommand(format, list_.checkedCount() * 100, batchCaption(format))) return;
  if (const int jobs = settings_.number("spinjobs"); jobs > 1 && list_.checkedCount() > 1) {
    ConvertCheckedAtOnce(format, jobs);
    return;
  }
  const int rows = list_.rowCount();
  for (int i = 0; i < rows && i < list_.rowCount(); ++i) {
    const shell::FileRow& row = list_.row(i);
    if (!row.checked || !row.item) continue;
    try {
      const PreparedRow prepared = prepareRow(row, format);
      showFile(row.item->fileName);
      ConvertFile(i, prepared.output, prepared.options);
    } catch (const ConversionError& e) {
      failed(e);
      if (e.endsBatch()) {
        // The batch is over: the status bar must not go on saying "Converting".
        port_.setStatus(0, e.what());
        return;
      }
    }
  }
}

Converter::PreparedRow Converter::prepareRow(const shell::FileRow& row, OutputFormat format,
                                             const std::set<std::string>& reserved) {
  const std::string path = row.item->fileName;
  if (!fileExists(path)) throw ConversionError("Not Find " + path, ConversionError::Scope::Batch);
  // The settings are read once per file: a change made while a batch runs
  // applies from the next file on.
  PreparedRow prepared{readConversionOptions(settings_, format, layout_), {}};
  const std::string source = row.item->rowKind == shell::RowKind::CueTrack ? ReplaceBadChars(row.caption) : path;
  prepared.output = OutputFileName(source, prepared.options.extension, reserved);
  return prepared;
}

void Converter::showFile(const std::string& path) {
  progress_.setFileLabel("Convert File:" + shell::fileNameOf(path));
  if (!progress_.isShowing()) progress_.showProgress();
}

bool Converter::beginCommand(OutputFormat format, int totalMaximum, const std::string& caption) {
  if (const std::string notice = unusableSettingsNotice(readConversionOptions(settings_, format, layout_), settings_);
      !notice.empty()) {
    port_.showError(notice);
    return false;
  }
  if (!makeFolder(outputFolder_)) {
    port_.showError("Cannot create " + outputFolder_);
    return false;
  }
  convertedCount_ = 0;
  progressBase_ = 0;
  cancelRequested_ = false;
  failures_ = 0;
  outputs_.clear();
  outputRows_.clear();
  verifiedOutputs_.clear();
  port_.setStatus(0, "Converting");
  progress_.setTotalProgress(0);
  progress_.setTotalMaximum(totalMaximum);
  progress_.setCaption(caption);
  return true;
}

void Converter::ConvertPart(int rowIndex, double startSeconds, double endSeconds, bool keep, OutputFormat format) {
  if (rowIndex < 0 || rowIndex >= list_.rowCount() || !list_.row(rowIndex).item) return;
  if (!(endSeconds > startSeconds) || startSeconds < 0) return;
  static constexpr const char* kKinds[] = {"WAV", "MP3", "WMA", "OGG", "APE", "FLAC", "WavPack", "MPC", "AAC/MP4"};
  if (!beginCommand(format, 100, std::string("Convert Audio Files to ") + kKinds[formatNumber(format) - 1] + " Files"))
    return;
  const shell::FileRow& row = list_.row(rowIndex);
  try {
    progress_.setFileProgress(0);
    const PreparedRow prepared = prepareRow(row, format);
    showFile(row.item->fileName);
    Cut cut;
    cut.counted = false;
    if (keep) cut.pieces = {{startSeconds, endSeconds}};
    else cut.pieces = {{0, startSeconds}, {endSeconds, -1}};
    ConvertFile(rowIndex, prepared.output, prepared.options, &cut);
  } catch (const ConversionError& e) {
    failed(e);
    if (e.endsBatch()) port_.setStatus(0, e.what());
  }
}

void Converter::ConvertSplit(int rowIndex, const std::vector<int>& stamps, OutputFormat format) {
  if (rowIndex < 0 || rowIndex >= list_.rowCount() || !list_.row(rowIndex).item) return;
  const int tracks = static_cast<int>(stamps.size()) + 1;
  if (!beginCommand(format, tracks * 100, "Convert and Split Audio Files")) return;
  const std::string path = list_.row(rowIndex).item->fileName;
  for (int j = 1; j <= tracks; ++j) {
    try {
      if (!fileExists(path)) throw ConversionError("Not Find " + path, ConversionError::Scope::Batch);
      const ConversionOptions options = readConversionOptions(settings_, format, layout_);
      const std::string output = OutputFileName("Track" + std::to_string(j), options.extension);
      showFile(path);
      Cut cut;
      cut.wholeRowProgress = true;
      cut.tagged = false;
      const double from = j == 1 ? 0.0 : stamps[static_cast<size_t>(j - 2)];
      const double to = j == tracks ? -1.0 : stamps[static_cast<size_t>(j - 1)];
      cut.pieces = {{from, to}};
      ConvertFile(rowIndex, output, options, &cut);
    } catch (const ConversionError& e) {
      // Whatever goes wrong ends the split: the tracks after it would be
      // numbered as if this one existed.
      failed(e);
      port_.setStatus(0, e.what());
      return;
    }
    if (cancelRequested_) return;
  }
}

Converter::Source Converter::openSource(const shell::TAudioItem& item, const Cut* cut, bool stopAtTrackEnd,
                                       shell::OpenPurpose purpose) const {
  Source source;
  source.stream = shell::createStream(engine_, item.decoder, item.fileName, purpose);
  if (!source.stream) throw ConversionError("Error creating stream!");
  const int64_t length = source.stream->length();
  const bool isCueTrack = item.rowKind == shell::RowKind::CueTrack;
  // The row's stretch of the file: a cue track's, or the whole file.
  int64_t rowStart = 0, rowEnd = length;
  if (isCueTrack) {
    const shell::TrackLimits limits = shell::applyTrackLimits(*source.stream, item);
    rowStart = limits.start;
    rowEnd = limits.end;
  }
  if (cut) {
    // The pieces are read frame by frame from the decoder, so each starts and
    // ends at its exact sample and two pieces join without a gap.
    const int align = source.stream->blockAlign();
    const int64_t lastFrame = rowEnd >= 0 ? rowEnd / align : std::numeric_limits<int64_t>::max();
    std::vector<audio::FrameRange> ranges;
    int64_t pieceBytes = 0;
    for (const Piece& piece : cut->pieces) {
      audio::FrameRange r;
      r.first = (rowStart + source.stream->secondsToBytes(piece.from)) / align;
      const int64_t end = (rowStart + source.stream->secondsToBytes(piece.to)) / align;
      r.end = piece.to < 0 ? lastFrame : std::min(lastFrame, end);
      if (r.end <= r.first) continue;
      ranges.push_back(r);
      if (r.end != std::numeric_limits<int64_t>::max()) pieceBytes += (r.end - r.first) * align;
    }
    if (cut->wholeRowProgress) {
      source.progressFrom = rowStart;
      source.progressTo = rowEnd;
      *source.position = ranges.empty() ? rowStart : ranges.front().first * align;
    } else {
      source.progressTo = pieceBytes;
    }
    const audio::SampleFormat layout = source.stream->format();
    source.stream = std::make_unique<audio::Stream>(
        std::make_unique<audio::StretchSource>(std::move(source.stream), std::move(ranges)), layout);
  } else {
    source.isCueTrack = isCueTrack;
    source.partStart = rowStart;
    source.partEnd = rowEnd;
    source.progressFrom = rowStart;
    source.progressTo = rowEnd;
    *source.position = source.stream->position();
    // The stretch of a cue track: seek to its start, stop at its end.
    if (isCueTrack && stopAtTrackEnd)
      source.stream->addSync(audio::SyncKind::Position, source.partEnd,
                             [ended = source.trackEnded] { *ended = true; });
  }
  source.stream->addProcessor(
      [position = source.position](void*, size_t bytes) { *position += static_cast<int64_t>(bytes); });
  return source;
}

std::unique_ptr<OutputWriter> Converter::startWriter(audio::Stream& feed, const ConversionOptions& options,
                                                     const std::string& outputPath) const {
  const OutputLayout& layout = options.layout;
  std::unique_ptr<OutputWriter> writer;
  if (const auto* wma = std::get_if<WmaOptions>(&options.encoder)) {
    // The settings were changed to unusable ones while the batch ran.
    if (!wma->rate) throw ConversionError(unusableSettingsNotice(options, settings_), ConversionError::Scope::Batch);
    if (auto file = audio::WmaWriter::open(outputPath, layout.rate, layout.channels, *wma->rate))
      writer = std::make_unique<WmaFileWriter>(std::move(file));
  } else {
    std::unique_ptr<audio::Encoder> encoder;
    if (options.format == OutputFormat::Wav) {
      encoder = audio::startWavFile(feed, outputPath, layout.bits);
    } else {
      const std::string line = commandLineFor(options.encoder, programFolder_, outputPath);
      if (!line.empty()) encoder = audio::startProgram(feed, line, layout.bits);
    }
    if (encoder) writer = std::make_unique<EncoderWriter>(std::move(encoder));
  }
  if (!writer) throw ConversionError(std::string("Couldn't use") + encoderName(options.format) + " Encoder");
  return writer;
}

void Converter::pump(audio::Stream& feed, OutputWriter& writer, const Source& source, const std::string& path,
                     const BlockProgress& progress) const {
  std::vector<uint8_t> buffer(kBlockBytes);
  int64_t delivered = 0;
  while (!feed.ended()) {
    const size_t n = feed.read(buffer.data(), buffer.size());
    delivered += static_cast<int64_t>(n);
    if (!writer.write(buffer.data(), n, feed.format())) throw ConversionError("Encoder Write Data Error");
    if (cancelRequested_) break;
    progress(source.percentDone());
    if (*source.trackEnded) break;
  }
  // A source that stops on a decode error, or gives nothing at all, has not
  // been converted, however cleanly the encoder ends its file.
  if (!cancelRequested_ && feed.failed())
    throw ConversionError("Cannot decode " + path + ": " + feed.errorText());
  if (!cancelRequested_ && delivered == 0) throw ConversionError("Cannot decode " + path + ": no audio");
  if (!cancelRequested_) progress(100);
}

void Converter::ConvertFile(int rowIndex, const std::string& outputPath, const ConversionOptions& options,
                            const Cut* cut) {
  const shell::TAudioItem item = *list_.row(rowIndex).item;
  const std::string caption = list_.row(rowIndex).caption;
  layout_ = options.layout;
  const bool verified = convertAudio(item, outputPath, options, cut, [this](int percent) {
    progress_.setFileProgress(percent);
    progress_.setTotalProgress(progressBase_ + percent);
    port_.processEvents();
  });
  if (cancelRequested_) port_.setStatus(0, "User Cancel Converting");
  recordOutput(rowIndex, item, caption, outputPath, options.format, cut, verified);
}

bool Converter::convertAudio(const shell::TAudioItem& item, const std::string& outputPath,
                             const ConversionOptions& options, const Cut* cut, const BlockProgress& progress) const {
  const OutputLayout& layout = options.layout;
  // The feed: the source itself, or a mixer when rate or channels change, and
  // always for WMA.
  const bool needMixer = needsMixer(item, layout, options.format);
  const bool effectsOn = attachEffects && (!effectsSwitchedOn || effectsSwitchedOn());
  Source source = openSource(item, cut, true, conversionPurpose(item, layout, options.format, effectsOn));
  std::unique_ptr<audio::Stream> feed;
  if (needMixer) {
    auto mixer = std::make_unique<audio::MixerSource>(layout.rate, layout.channels);
    const int64_t trackFrames =
        source.isCueTrack ? (source.partEnd - source.partStart) / source.stream->blockAlign() : -1;
    if (!mixer->addInput(std::move(source.stream), 0, trackFrames)) throw ConversionError("Error creating stream!");
    feed = std::make_unique<audio::Stream>(std::move(mixer), mixerLayout(layout.bits));
  } else {
    feed = std::move(source.stream);
  }

  std::unique_ptr<OutputWriter> writer = startWriter(*feed, options, outputPath);
  const auto verifier = OutputVerifier::watch(*feed, options);
  try {
    if (attachEffects) attachEffects(*feed);
    pump(*feed, *writer, source, item.fileName, progress);
    // A writer that cannot finish its file (a full disk, an encoder that fails
    // at the end) is reported rather than counted as done.
    const bool complete = writer->finish();
    writer.reset();
    feed.reset();
    if (!complete && !cancelRequested_) throw ConversionError("Encoder Write Data Error");
  } catch (const ConversionError&) {
    // A failed file leaves no partial output behind to pass for a good one.
    writer.reset();
    feed.reset();
    std::error_code ec;
    std::filesystem::remove(outputPath, ec);
    throw;
  }
  // Outside the catch above: an output that fails the check stays for inspection.
  if (!verifier || cancelRequested_) return false;
  if (!verifier->matches(outputPath)) throw ConversionError("Verify failed: " + outputPath);
  return true;
}

void Converter::recordOutput(int rowIndex, const shell::TAudioItem& item, const std::string& caption,
                             const std::string& outputPath, OutputFormat format, const Cut* cut, bool verified) {
  outputs_.push_back(outputPath);
  if (verified) verifiedOutputs_.push_back(outputPath);
  outputRows_.push_back(rowIndex);
  if (!cut || cut->counted) {
    ++convertedCount_;
    progressBase_ = convertedCount_ * 100;
    progress_.setTotalProgress(progressBase_);
  }
  if (transferTags && (!cut || cut->tagged)) transferTags(format, item, caption, outputPath);
}

}  // namespace sondrel::convert
