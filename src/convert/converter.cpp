#include "convert/converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "audio/encoder.h"
#include "audio/media_length.h"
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
  std::string failureReason() const override { return encoder_->failureReason(); }

 private:
  std::unique_ptr<audio::Encoder> encoder_;
};

class WmaFileWriter : public OutputWriter {
 public:
  explicit WmaFileWriter(std::unique_ptr<audio::WmaWriter> wma) : wma_(std::move(wma)) {}
  bool write(const uint8_t* data, size_t bytes, audio::SampleFormat format) override {
    return keep(bytes == 0 || wma_->write(data, bytes, format));
  }
  bool finish() override { return keep(wma_->close()); }
  std::string failureReason() const override { return reason_; }

 private:
  bool keep(bool ok) {
    if (!ok && reason_.empty()) reason_ = errno ? std::strerror(errno) : "the WMA file could not be written";
    return ok;
  }
  std::unique_ptr<audio::WmaWriter> wma_;
  std::string reason_;
};

// `text` with every `from` replaced by `to`: an encoder's or a tag writer's
// words name the file it wrote, which is the output's temporary name.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string writeError(const OutputWriter& writer, const PendingOutput& file) {
  return "Encoder Write Data Error: " + file.finalPath() + ": " +
         replaced(writer.failureReason(), file.path(), file.finalPath());
}

Converter::Converter(const audio::Engine& engine, const settings::SettingsModel& settings, shell::FileList& list,
                     shell::UserPort& port, ProgressView& progress, std::string programFolder)
    : engine_(engine),
      settings_(settings),
      list_(list),
      port_(port),
      progress_(progress),
      programFolder_(std::move(programFolder)),
      outputFolder_(settings.text("efolder")) {}

std::string Converter::OutputFileName(const std::string& source, const std::string& extension, int plannedBefore,
                                      const std::function<bool(const std::string&)>& alsoTaken) {
  outputFolder_ = shell::AddSlash(outputFolder_);
  if (extension.empty()) return {};
  const bool overwrite = settings_.check("coverwrite");
  const auto taken = [&](const std::string& path) {
    return claims_.taken(path, overwrite) || (alsoTaken && alsoTaken(path));
  };
  std::string result = UniqueOutputName(outputFolder_, source, extension, convertedCount_ + plannedBefore, overwrite,
                                        settings_.list("namecom") == 1, taken);
  if (!makeFolder(outputFolder_))
    throw ConversionError("Cannot create " + outputFolder_, ConversionError::Scope::Batch);
  claims_.claim(result);
  return result;
}

std::string Converter::sheetPath(const std::string& wanted) {
  // Sheets replace an older sheet of their name, as the design of the sheet
  // writers has it, but never a file the user handed us or one just written.
  const size_t slash = wanted.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : wanted.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  std::string path = UniqueOutputName(folder, name, ".cue", 0, true, false,
                                      [this](const std::string& p) { return claims_.taken(p, true); });
  claims_.claim(path);
  return path;
}

void Converter::protectSources() {
  for (int i = 0; i < list_.rowCount(); ++i) {
    const shell::TAudioItem* item = list_.row(i).item.get();
    if (!item) continue;
    claims_.protect(item->fileName);
    if (sheetFileOf)
      if (const std::string sheet = sheetFileOf(*item); !sheet.empty()) claims_.protect(sheet);
  }
}

void Converter::cancel() {
  for (int i = 0; i < list_.rowCount(); ++i) list_.setChecked(i, false);
  // Count again, so that the status bar and the commands see no checked row.
  list_.listClicked();
  cancelRequested_ = true;
}

void Converter::failed(const ConversionError& error) {
  if (!error.stopped()) port_.showError(error.what());
  ++failures_;
  // The file adds nothing to the total, so the bar still ends full. What it
  // had shown of itself goes first: a bar whose position stood above its new
  // maximum would reset itself and never read full.
  const int maximum = progress_.totalMaximum() - 100;
  progress_.setTotalProgress(std::min(progressBase_, maximum));
  progress_.setTotalMaximum(maximum);
}

void Converter::clearResults() {
  failures_ = 0;
  outputs_.clear();
  outputRows_.clear();
  verifiedOutputs_.clear();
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

namespace {
// The seconds of audio a row stands for.
double rowSeconds(const shell::TAudioItem& item) {
  return item.rowKind == shell::RowKind::CueTrack ? item.trackLength : item.duration;
}
}  // namespace

void Converter::tellBatch(bool now) {
  // Blocks come hundreds of times a second; a person reads a few changes.
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - lastTold_ < std::chrono::milliseconds(100)) return;
  lastTold_ = time;
  progress_.setBatchProgress(meter_.facts());
}

void Converter::meterCheckedRows() {
  std::vector<std::string> names;
  std::vector<double> seconds;
  meterRows_.clear();
  for (int i = 0; i < list_.rowCount(); ++i) {
    const shell::FileRow& row = list_.row(i);
    if (!row.checked || !row.item) continue;
    meterRows_.push_back(i);
    names.push_back(row.caption);
    seconds.push_back(rowSeconds(*row.item));
  }
  meter_.start(std::move(names), std::move(seconds));
  tellBatch(true);
}

bool Converter::ConvertChecked(OutputFormat format) {
  clearResults();
  if (!hasRowsToConvert()) return false;
  if (!beginCommand(format, list_.checkedCount() * 100, batchCaption(format))) return false;
  meterCheckedRows();
  if (const int jobs = settings_.number("spinjobs"); jobs > 1 && list_.checkedCount() > 1) {
    ConvertCheckedAtOnce(format, jobs);
    return true;
  }
  const int rows = list_.rowCount();
  for (int i = 0; i < rows && i < list_.rowCount(); ++i) {
    const shell::FileRow& row = list_.row(i);
    // The meter counts the rows ticked at the start; one unticked meanwhile
    // is done with when it is passed.
    const size_t file = static_cast<size_t>(std::find(meterRows_.begin(), meterRows_.end(), i) - meterRows_.begin());
    if (!row.checked || !row.item) {
      meter_.finish(file);
      continue;
    }
    meterFile_ = file;
    try {
      const PreparedRow prepared = prepareRow(row, format);
      showFile(row.item->fileName);
      ConvertFile(i, prepared.output, prepared.options);
      meter_.finish(file);
      tellBatch(true);
    } catch (const ConversionError& e) {
      meter_.finish(file);
      tellBatch(true);
      failed(e);
      if (e.endsBatch()) {
        // The batch is over: the status bar must not go on saying "Converting".
        port_.setStatus(0, e.what());
        return true;
      }
    }
  }
  return true;
}

Converter::PreparedRow Converter::prepareRow(const shell::FileRow& row, OutputFormat format, int plannedBefore) {
  const std::string path = row.item->fileName;
  if (!fileExists(path)) throw ConversionError("Not Find " + path, ConversionError::Scope::Batch);
  // The settings are read once per file: a change made while a batch runs
  // applies from the next file on.
  PreparedRow prepared{readConversionOptions(settings_, format, layout_), {}};
  const std::string source = row.item->rowKind == shell::RowKind::CueTrack ? ReplaceBadChars(row.caption) : path;
  prepared.output = OutputFileName(source, prepared.options.extension, plannedBefore);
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
  clearResults();
  // Within one run of several commands, what the earlier ones wrote stays taken.
  if (!runStarted_) {
    claims_.reset();
    protectSources();
    runStarted_ = runDepth_ > 0;
  }
  port_.setStatus(0, "Converting");
  progress_.setTotalProgress(0);
  progress_.setTotalMaximum(totalMaximum);
  progress_.setCaption(caption);
  return true;
}

void Converter::ConvertPart(int rowIndex, double startSeconds, double endSeconds, bool keep, OutputFormat format) {
  clearResults();
  if (rowIndex < 0 || rowIndex >= list_.rowCount() || !list_.row(rowIndex).item) return;
  if (!(endSeconds > startSeconds) || startSeconds < 0) return;
  static constexpr const char* kKinds[] = {"WAV", "MP3", "WMA", "OGG", "APE", "FLAC", "WavPack", "MPC", "AAC/MP4"};
  if (!beginCommand(format, 100, std::string("Convert Audio Files to ") + kKinds[formatNumber(format) - 1] + " Files"))
    return;
  const shell::FileRow& row = list_.row(rowIndex);
  const double whole = rowSeconds(*row.item);
  const double selected = std::min(endSeconds, whole > 0 ? whole : endSeconds) - startSeconds;
  meter_.start({row.caption}, {keep ? selected : std::max(whole - selected, 0.0)});
  meterFile_ = 0;
  tellBatch(true);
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
  meter_.finish(0);
  tellBatch(true);
}

void Converter::ConvertSplit(int rowIndex, const std::vector<int>& stamps, OutputFormat format) {
  clearResults();
  if (rowIndex < 0 || rowIndex >= list_.rowCount() || !list_.row(rowIndex).item) return;
  const int tracks = static_cast<int>(stamps.size()) + 1;
  if (!beginCommand(format, tracks * 100, "Convert and Split Audio Files")) return;
  const std::string path = list_.row(rowIndex).item->fileName;
  {
    // Each track is a file of the command, as long as the stretch it takes.
    const double whole = rowSeconds(*list_.row(rowIndex).item);
    std::vector<std::string> names;
    std::vector<double> seconds;
    for (int j = 1; j <= tracks; ++j) {
      const double from = j == 1 ? 0.0 : stamps[static_cast<size_t>(j - 2)];
      const double to = j == tracks ? whole : stamps[static_cast<size_t>(j - 1)];
      names.push_back("Track" + std::to_string(j));
      seconds.push_back(to - from);
    }
    meter_.start(std::move(names), std::move(seconds));
    tellBatch(true);
  }
  for (int j = 1; j <= tracks; ++j) {
    meterFile_ = static_cast<size_t>(j - 1);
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
      meter_.finish(meterFile_);
      tellBatch(true);
    } catch (const ConversionError& e) {
      // Whatever goes wrong ends the split: the tracks after it would be
      // numbered as if this one existed.
      failed(e);
      port_.setStatus(0, e.what());
      return;
    }
    if (cancelRequested_ || abortRequested_) return;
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
                                                     const std::string& writePath) const {
  const OutputLayout& layout = options.layout;
  std::unique_ptr<OutputWriter> writer;
  std::string whyNot;
  if (const auto* wma = std::get_if<WmaOptions>(&options.encoder)) {
    // The settings were changed to unusable ones while the batch ran.
    if (!wma->rate) throw ConversionError(unusableSettingsNotice(options, settings_), ConversionError::Scope::Batch);
    errno = 0;
    if (auto file = audio::WmaWriter::open(writePath, layout.rate, layout.channels, *wma->rate))
      writer = std::make_unique<WmaFileWriter>(std::move(file));
    else if (errno)
      whyNot = std::strerror(errno);
  } else {
    std::unique_ptr<audio::Encoder> encoder;
    if (options.format == OutputFormat::Wav) {
      encoder = audio::startWavFile(feed, writePath, layout.bits, &whyNot);
    } else {
      const std::string line = commandLineFor(options.encoder, programFolder_, writePath);
      const audio::EncoderWatch watch{stallLimit_, &abortRequested_};
      if (!line.empty()) encoder = audio::startProgram(feed, line, layout.bits, watch, &whyNot);
    }
    if (encoder) writer = std::make_unique<EncoderWriter>(std::move(encoder));
  }
  if (!writer) {
    // The design's words, then what exactly could not be used.
    std::string message = std::string("Couldn't use") + encoderName(options.format) + " Encoder";
    if (!whyNot.empty()) message += ": " + whyNot;
    throw ConversionError(message);
  }
  return writer;
}

void Converter::throwIfAborted(const std::string& outputPath) const {
  if (abortRequested_)
    throw ConversionError("Stopped before " + outputPath + " was finished", ConversionError::Scope::Stopped);
}

int64_t Converter::pump(audio::Stream& feed, OutputWriter& writer, const Source& source, const std::string& path,
                        const PendingOutput& file, const BlockProgress& progress) const {
  std::vector<uint8_t> buffer(kBlockBytes);
  int64_t delivered = 0;
  while (!feed.ended()) {
    const size_t n = feed.read(buffer.data(), buffer.size());
    delivered += static_cast<int64_t>(n);
    throwIfAborted(file.finalPath());
    if (!writer.write(buffer.data(), n, feed.format()))
      throw ConversionError(writeError(writer, file));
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
  return delivered;
}

void Converter::finishOutput(audio::Stream& feed, std::unique_ptr<OutputWriter> writer, int64_t fedBytes,
                             const PendingOutput& file) const {
  const std::string& writePath = file.path();
  const std::string& outputPath = file.finalPath();
  // A writer that cannot finish its file (a full disk, an encoder that fails
  // at the end) is reported rather than counted as done.
  const bool complete = writer->finish();
  throwIfAborted(outputPath);
  if (!complete && !cancelRequested_)
    throw ConversionError(writeError(*writer, file));
  writer.reset();
  std::error_code ec;
  if (cancelRequested_) {
    // A cancelled file keeps what it holds, as short as it is.
    if (!std::filesystem::exists(writePath, ec)) throw ConversionError(outputPath + ": the encoder wrote no file");
    return;
  }
  // The encoder said it succeeded; the file must say so too.
  const auto size = std::filesystem::file_size(writePath, ec);
  if (ec) throw ConversionError(outputPath + ": the encoder wrote no file");
  if (size == 0) throw ConversionError(outputPath + ": the encoder wrote an empty file");
  const audio::MediaLength length = audio::measureMediaLength(writePath);
  if (!length.ok) throw ConversionError(outputPath + ": the written file is not readable audio (" + length.error + ")");
  const double bytesPerSecond = static_cast<double>(feed.rate()) * feed.blockAlign();
  const double fed = static_cast<double>(fedBytes) / bytesPerSecond;
  // Within one block of what was fed, and a few codec frames of padding.
  const double slack = static_cast<double>(kBlockBytes) / bytesPerSecond + 0.2;
  if (fed < length.atLeast - slack || fed > length.atMost + slack) {
    char text[160];
    std::snprintf(text, sizeof text, ": the written file holds %.2f s of audio where %.2f s were given to the encoder",
                  fed > length.atMost ? length.atMost : length.atLeast, fed);
    throw ConversionError(outputPath + text);
  }
}

void Converter::ConvertFile(int rowIndex, const std::string& outputPath, const ConversionOptions& options,
                            const Cut* cut) {
  const shell::TAudioItem item = *list_.row(rowIndex).item;
  const std::string caption = list_.row(rowIndex).caption;
  layout_ = options.layout;
  // The share of this conversion's own audio that is done; a split track's
  // percentage runs over the whole row.
  const auto fraction = [cut, &item](int percent) {
    const double done = percent / 100.0;
    if (!cut || !cut->wholeRowProgress || cut->pieces.empty()) return done;
    const double whole = rowSeconds(item);
    const double from = cut->pieces.front().from;
    const double to = cut->pieces.front().to < 0 ? whole : cut->pieces.front().to;
    return to > from ? (done * whole - from) / (to - from) : done;
  };
  WrittenOutput written = convertAudio(item, outputPath, options, cut, [this, &fraction](int percent) {
    progress_.setFileProgress(percent);
    progress_.setTotalProgress(progressBase_ + percent);
    meter_.progress(meterFile_, fraction(percent));
    tellBatch();
    port_.processEvents();
  });
  if (cancelRequested_) port_.setStatus(0, "User Cancel Converting");
  recordOutput(rowIndex, item, caption, written, options.format, cut);
}

Converter::WrittenOutput Converter::convertAudio(const shell::TAudioItem& item, const std::string& outputPath,
                                                 const ConversionOptions& options, const Cut* cut,
                                                 const BlockProgress& progress) const {
  const OutputLayout& layout = options.layout;
  throwIfAborted(outputPath);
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

  // Written under a temporary name: whatever goes wrong from here on, the
  // output's real name never holds a broken file, and the temporary one goes.
  WrittenOutput written{PendingOutput(outputPath), false, {}};
  const std::string& writePath = written.file.path();
  std::unique_ptr<OutputWriter> writer = startWriter(*feed, options, writePath);
  const auto verifier = OutputVerifier::watch(*feed, options);
  if (attachEffects) attachEffects(*feed);
  const int64_t fed = pump(*feed, *writer, source, item.fileName, written.file, progress);
  finishOutput(*feed, std::move(writer), fed, written.file);
  feed.reset();
  if (verifier && !cancelRequested_) {
    written.verified = verifier->matches(writePath);
    if (!written.verified) written.verifyFailure = "Verify failed: " + outputPath;
  }
  return written;
}

void Converter::commitOutput(PendingOutput& file) {
  // With "Always overwrite" the naming has already judged what stands at the
  // name (an older file outside the list) fit to be replaced; without it,
  // nothing is, not even a file another program made there meanwhile.
  const bool overwrite = settings_.check("coverwrite");
  for (;;) {
    std::string error;
    switch (file.commit(overwrite, error)) {
      case PendingOutput::Commit::Done: return;
      case PendingOutput::Commit::Failed: throw ConversionError("Cannot write " + file.finalPath() + ": " + error);
      case PendingOutput::Commit::NameTaken: {
        // Another program took the name while the file was converted.
        const std::string source = file.finalPath();
        const size_t slash = source.find_last_of('/');
        const size_t dot = source.find_last_of('.');
        const std::string extension = dot != std::string::npos && dot > slash ? source.substr(dot) : std::string();
        file.retarget(UniqueOutputName(source.substr(0, slash + 1), source, extension, convertedCount_, false,
                                       false, [this](const std::string& p) { return claims_.taken(p, false); }));
        claims_.claim(file.finalPath());
        break;
      }
    }
  }
}

void Converter::recordOutput(int rowIndex, const shell::TAudioItem& item, const std::string& caption,
                             WrittenOutput& written, OutputFormat format, const Cut* cut) {
  PendingOutput& file = written.file;
  // The tags go in while the file is still under its temporary name, so that
  // under its real name it is complete from the first moment.
  std::string tagFailure;
  if (transferTags && (!cut || cut->tagged) && written.verifyFailure.empty())
    tagFailure = replaced(transferTags(format, item, caption, file.path()), file.path(), file.finalPath());
  commitOutput(file);
  if (!written.verifyFailure.empty()) throw ConversionError(written.verifyFailure);
  outputs_.push_back(file.finalPath());
  if (written.verified) verifiedOutputs_.push_back(file.finalPath());
  outputRows_.push_back(rowIndex);
  if (!cut || cut->counted) {
    ++convertedCount_;
    progressBase_ = convertedCount_ * 100;
    progress_.setTotalProgress(progressBase_);
  }
  if (!tagFailure.empty()) {
    // The audio is there and counted; the file still failed to be what was asked.
    port_.showError(tagFailure);
    ++failures_;
  }
}

}  // namespace sondrel::convert
