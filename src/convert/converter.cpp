#include "convert/converter.h"

#include <sys/stat.h>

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
#include "convert/cover_art.h"
#include "convert/naming.h"
#include "convert/output_verifier.h"
#include "convert/sample_path.h"
#include "formats/file_rewrite.h"
#include "shell/decoders.h"
#include "shell/folders.h"
#include "shell/list_texts.h"

namespace sondrel::convert {
namespace {

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The name less its extension (its last full stop and what follows).
std::string stemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Whether a tag library's edit left the audio of a file whole: FFmpeg finds
// its packets to the same last one. (An ADTS stream has no length of its
// own: FFmpeg reads a tag behind it as one more packet, so the last packet
// may start where the old last one ended.)
bool sameAudio(const audio::MediaLength& before, const std::string& path) {
  const audio::MediaLength after = audio::measureMediaLength(path);
  constexpr double kTick = 1e-6;
  return before.ok && after.ok && after.atLeast >= before.atLeast - kTick && after.atLeast <= before.atMost + kTick;
}

// Whether some folder on the way to `path`, below `base`, is not a folder.
bool folderBlocked(const std::string& base, const std::string& path) {
  for (size_t at = path.find('/', base.size()); at != std::string::npos; at = path.find('/', at + 1)) {
    struct stat st {};
    if (::stat(path.substr(0, at).c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

}  // namespace

bool makeFolder(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) || shell::ForceFolder(folder);
}

std::string batchCaption(OutputFormat format) {
  return "Convert Audio Files to " + std::string(namesOf(format).batchKind) + " Files";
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
                                      const std::function<bool(const std::string&)>& alsoTaken,
                                      const std::string* patternPath) {
  outputFolder_ = shell::AddSlash(outputFolder_);
  if (extension.empty()) return {};
  const bool overwrite = settings_.check("coverwrite");
  const auto taken = [&](const std::string& path) {
    return claims_.taken(path, overwrite) || (alsoTaken && alsoTaken(path));
  };
  std::string result;
  if (patternPath) {
    // The folders first: a name below a folder that cannot be made is no name.
    if (!makeFolder(outputFolder_))
      throw ConversionError("Cannot create " + outputFolder_, ConversionError::Scope::Batch);
    makeSubFolders(outputFolder_ + *patternPath);
    result = UniquePatternName(outputFolder_, *patternPath, extension,
                               [&](const std::string& path) { return taken(path) || path == source; });
  } else {
    result = UniqueOutputName(outputFolder_, source, extension, convertedCount_ + plannedBefore, overwrite,
                              settings_.list("namecom") == 1, taken);
    if (!makeFolder(outputFolder_))
      throw ConversionError("Cannot create " + outputFolder_, ConversionError::Scope::Batch);
  }
  claims_.claim(result);
  return result;
}

void Converter::makeSubFolders(const std::string& path) const {
  // Each level is made on its own: one that exists is used when it is a
  // folder (or a link to one), and fails the file when it is anything else.
  for (size_t at = path.find('/', outputFolder_.size()); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
      throw ConversionError("Cannot create " + folder + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw ConversionError("Cannot create the folder " + folder + ": a file of that name is in the way");
  }
}

std::string Converter::patternPathOf(const shell::FileRow& row, const std::string& source,
                                     const std::string& pattern) const {
  NamingFields fields = namingFields ? namingFields(*row.item, row.caption) : NamingFields{};
  fields.fileName = stemOf(source);
  // The source's place below the folder it came with, so a tree is mirrored.
  const std::string& base = row.item->baseFolder;
  if (!base.empty()) {
    const std::filesystem::path relative =
        std::filesystem::path(row.item->fileName).parent_path().lexically_relative(std::filesystem::path(base));
    const std::string text = relative.generic_string();
    if (!text.empty() && text != "." && text.rfind("..", 0) != 0) fields.folder = text;
  }
  return expandPattern(pattern, fields);
}

std::string Converter::patternPreview(int rowIndex, const std::string& pattern, OutputFormat format) const {
  if (rowIndex < 0 || rowIndex >= list_.rowCount() || !list_.row(rowIndex).item) return {};
  const shell::FileRow& row = list_.row(rowIndex);
  const std::string source =
      row.item->rowKind == shell::RowKind::CueTrack ? ReplaceBadChars(row.caption) : row.item->fileName;
  return patternPathOf(row, source, pattern) +
         formatExtension(format, settings_.list("mpcformatcom"), settings_.list("aacformatcom"));
}

std::string Converter::albumOf(const shell::TAudioItem& item) const {
  if (item.cueSheet >= 0 && sheetFileOf)
    if (const std::string sheet = sheetFileOf(item); !sheet.empty()) return "sheet:" + sheet;
  return "folder:" + std::filesystem::path(item.fileName).parent_path().string();
}

void Converter::planBatch(OutputFormat format) {
  const bool update = settings_.check("cupdate");
  const bool gain = settings_.check("creplaygain");
  if (update) {
    outputFolder_ = shell::AddSlash(outputFolder_);
    const std::string extension = readConversionOptions(settings_, format, layout_).extension;
    const int rule = settings_.list("namecom");
    const std::string pattern = settings_.text("epattern");
    // The names every row would get, in list order as the batch gives them;
    // a file standing at a row's name is its earlier output, not a stranger.
    std::set<std::string> planned;
    const auto taken = [&](const std::string& path) { return planned.count(path) > 0 || claims_.taken(path, true); };
    std::set<std::string> staleAlbums;
    for (int i = 0; i < list_.rowCount(); ++i) {
      const shell::FileRow& row = list_.row(i);
      if (!row.checked || !row.item || extension.empty() || !fileExists(row.item->fileName)) continue;
      const shell::TAudioItem& item = *row.item;
      const std::string source = item.rowKind == shell::RowKind::CueTrack ? ReplaceBadChars(row.caption) : item.fileName;
      RowPlan plan;
      if (rule == 2) {
        const std::string relative = patternPathOf(row, source, pattern);
        // A file in the way of a sub-folder fails the row when it is converted.
        plan.output = folderBlocked(outputFolder_, outputFolder_ + relative)
                          ? outputFolder_ + relative + extension
                          : UniquePatternName(outputFolder_, relative, extension,
                                              [&](const std::string& path) { return taken(path) || path == source; });
      } else {
        plan.output = UniqueOutputName(outputFolder_, source, extension,
                                       convertedCount_ + static_cast<int>(planned.size()), true, rule == 1, taken);
      }
      planned.insert(plan.output);
      // Newer than its source (and than the sheet it was read from): up to date.
      struct stat out {}, in {};
      plan.upToDate = ::stat(plan.output.c_str(), &out) == 0 && S_ISREG(out.st_mode) &&
                      ::stat(item.fileName.c_str(), &in) == 0 && later(out.st_mtim, in.st_mtim);
      if (plan.upToDate && sheetFileOf)
        if (const std::string sheet = sheetFileOf(item); !sheet.empty())
          plan.upToDate = ::stat(sheet.c_str(), &in) == 0 && later(out.st_mtim, in.st_mtim);
      if (!plan.upToDate) staleAlbums.insert(albumOf(item));
      plans_[&item] = std::move(plan);
    }
    // An album gain covers every track: an album with one track to convert
    // is converted whole.
    if (gain)
      for (auto& [item, plan] : plans_)
        if (staleAlbums.count(albumOf(*item))) plan.upToDate = false;
  }
  std::map<std::string, int> tracks;
  if (gain) {
    for (int i = 0; i < list_.rowCount(); ++i) {
      const shell::FileRow& row = list_.row(i);
      if (!row.checked || !row.item) continue;
      const auto plan = plans_.find(row.item.get());
      if (plan == plans_.end() || !plan->second.upToDate) ++tracks[albumOf(*row.item)];
    }
  }
  albums_.begin(std::move(tracks));
}

void Converter::skipUpToDate() {
  ++upToDate_;
  progressBase_ += 100;
  progress_.setTotalProgress(progressBase_);
}

void Converter::rowFailed(const shell::TAudioItem& item) { albums_.dropTrack(albumOf(item)); }

void Converter::writeAlbumGain(const std::string& album, const formats::Gain& gain, const std::string& except) {
  formats::TagExtras extras;
  extras.album = gain;
  for (const auto& [path, length] : albums_.outputsOf(album)) {
    if (path == except) continue;
    // These files carry their names already: each is replaced whole or not
    // at all, and only when the edit left its audio as it was.
    std::string copyPath, why;
    const bool ok = formats::editCopyThenReplace(
        path,
        [&](const std::string& copy) {
          copyPath = copy;
          return formats::writeTagExtras(copy, extras, path).empty();
        },
        [&](formats::InputFile&, formats::InputFile&) { return sameAudio(length, copyPath); }, &why);
    if (!ok) {
      port_.showError("Could not save the album gain to " + path + (why.empty() ? "" : ": " + why));
      ++failures_;
    }
  }
}

std::string Converter::sheetPath(const std::string& wanted) {
  // Sheets replace an older sheet of their name, as the sheet writers always
  // have, but never a file the user handed us or one just written.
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
  upToDate_ = 0;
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
  planBatch(format);
  // What an update left alone is said where the file names were shown.
  struct UpdateSummary {
    Converter& c;
    ~UpdateSummary() {
      if (c.settings_.check("cupdate"))
        c.progress_.setFileLabel(std::to_string(c.convertedCount_) + " converted, " + std::to_string(c.upToDate_) +
                                 " up to date");
    }
  } summary{*this};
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
      if (prepared.upToDate) {
        skipUpToDate();
        meter_.finish(file);
        tellBatch(true);
        continue;
      }
      showFile(row.item->fileName);
      ConvertFile(i, prepared.output, prepared.options);
      meter_.finish(file);
      tellBatch(true);
    } catch (const ConversionError& e) {
      meter_.finish(file);
      tellBatch(true);
      failed(e);
      if (i < list_.rowCount() && list_.row(i).item) rowFailed(*list_.row(i).item);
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
  if (const auto plan = plans_.find(row.item.get()); plan != plans_.end()) {
    // Named when the batch was planned. A stale output is replaced where it
    // stands, whatever "Always overwrite" says: that is what updating is.
    prepared.output = plan->second.output;
    prepared.upToDate = plan->second.upToDate;
    claims_.claim(prepared.output);
    if (!prepared.upToDate) {
      makeSubFolders(prepared.output);
      replaceable_.insert(prepared.output);
    }
    return prepared;
  }
  const std::string source = row.item->rowKind == shell::RowKind::CueTrack ? ReplaceBadChars(row.caption) : path;
  if (settings_.list("namecom") == 2) {
    const std::string pattern = patternPathOf(row, source, settings_.text("epattern"));
    prepared.output = OutputFileName(source, prepared.options.extension, plannedBefore, {}, &pattern);
  } else {
    prepared.output = OutputFileName(source, prepared.options.extension, plannedBefore);
  }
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
  plans_.clear();
  replaceable_.clear();
  albums_.begin({});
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
  if (!beginCommand(format, 100, "Convert Audio Files to " + std::string(namesOf(format).partKind) + " Files")) return;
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
    // The message people know, then what exactly could not be used.
    std::string message = "Couldn't use" + std::string(namesOf(options.format).encoderName) + " Encoder";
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

audio::MediaLength Converter::finishOutput(audio::Stream& feed, std::unique_ptr<OutputWriter> writer,
                                           int64_t fedBytes, const PendingOutput& file) const {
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
    return {};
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
  return length;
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
  WrittenOutput written{PendingOutput(outputPath), false, {}, {}, {}, {}};
  const std::string& writePath = written.file.path();
  std::unique_ptr<OutputWriter> writer = startWriter(*feed, options, writePath);
  const auto verifier = OutputVerifier::watch(*feed, options);
  const bool tagged = !cut || cut->tagged;
  // The loudness of what the encoder gets, effects and all, as it goes by.
  if (options.replayGain && tagged) written.loudness = LoudnessMeter::watch(*feed);
  if (attachEffects) attachEffects(*feed);
  const int64_t fed = pump(*feed, *writer, source, item.fileName, written.file, progress);
  written.length = finishOutput(*feed, std::move(writer), fed, written.file);
  feed.reset();
  // Found here, on the file's own thread, rather than where files are recorded one after another.
  if (options.coverArt && tagged) written.cover = coverFor(item.fileName, options.coverMaxSide);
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
    switch (file.commit(overwrite || replaceable_.count(file.finalPath()) > 0, error)) {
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
  const bool tagged = (!cut || cut->tagged) && written.verifyFailure.empty();
  // The tags go in while the file is still under its temporary name, so that
  // under its real name it is complete from the first moment.
  std::string tagFailure;
  if (transferTags && tagged)
    tagFailure = replaced(transferTags(format, item, caption, file.path()), file.path(), file.finalPath());
  // The cover and the gains after the six fields, which some tag writers
  // rebuild from nothing. A cancelled file's loudness is its own; an album
  // with a file cut short is not whole.
  // WAV outputs hold no tags: no cover, no gains, no album to rewrite.
  const bool holdsTags = format != OutputFormat::Wav;
  const std::string album = !cut && holdsTags ? albumOf(item) : std::string();
  formats::TagExtras extras;
  if (tagged && holdsTags) {
    extras.cover = std::move(written.cover);
    if (written.loudness) {
      extras.track = written.loudness->trackGain();
      if (!album.empty() && !cancelRequested_) extras.album = albums_.addTrack(album, written.loudness);
    }
    if (extras.cover || extras.track || extras.album) {
      if (const std::string failure = formats::writeTagExtras(file.path(), extras); !failure.empty()) {
        if (tagFailure.empty()) tagFailure = replaced(failure, file.path(), file.finalPath());
      } else if (written.length.ok && !sameAudio(written.length, file.path())) {
        // The file is still ours: a write that cut into its audio fails it.
        if (!album.empty()) albums_.dropTrack(album);
        throw ConversionError(file.finalPath() + ": writing the cover art and gains damaged the file");
      }
    }
  }
  if (!album.empty() && (cancelRequested_ || !written.verifyFailure.empty())) albums_.dropTrack(album);
  commitOutput(file);
  if (!written.verifyFailure.empty()) throw ConversionError(written.verifyFailure);
  outputs_.push_back(file.finalPath());
  if (written.verified) verifiedOutputs_.push_back(file.finalPath());
  outputRows_.push_back(rowIndex);
  if (!album.empty()) {
    albums_.addOutput(album, file.finalPath(), written.length);
    if (extras.album) writeAlbumGain(album, *extras.album, file.finalPath());
  }
  if (!cut || cut->counted) {
    ++convertedCount_;
    progressBase_ = (convertedCount_ + upToDate_) * 100;
    progress_.setTotalProgress(progressBase_);
  }
  if (!tagFailure.empty()) {
    // The audio is there and counted; the file still failed to be what was asked.
    port_.showError(tagFailure);
    ++failures_;
  }
}

}  // namespace sondrel::convert
