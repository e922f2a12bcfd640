// Converts rows of the file list: the batch over the checked rows and the
// pipeline of one file, from the decoder through an optional mixer and the
// effects into the writer of the output format.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "audio/media_length.h"
#include "audio/stream.h"
#include "convert/batch_meter.h"
#include "convert/cue_sheet_writer.h"
#include "convert/encoder_options.h"
#include "convert/loudness_meter.h"
#include "convert/output_claims.h"
#include "convert/output_pattern.h"
#include "convert/pending_output.h"
#include "formats/tag_extras.h"
#include "formats/tag_summary.h"
#include "convert/progress_view.h"
#include "settings/settings_model.h"
#include "shell/decoders.h"
#include "shell/file_list.h"
#include "shell/user_port.h"

namespace sondrel::convert {

// A file that could not be converted; its text is shown to the user. Some
// failures leave nothing for the rest of the batch to do either.
class ConversionError : public std::runtime_error {
 public:
  // Stopped: the command was stopped from outside (a signal); nothing more
  // is said of it file by file.
  enum class Scope { File, Batch, Stopped };
  explicit ConversionError(const std::string& message, Scope scope = Scope::File)
      : std::runtime_error(message), scope_(scope) {}
  bool endsBatch() const { return scope_ != Scope::File; }
  bool stopped() const { return scope_ == Scope::Stopped; }

 private:
  Scope scope_;
};

class OutputWriter;

class Converter {
 public:
  Converter(const audio::Engine& engine, const settings::SettingsModel& settings, shell::FileList& list, shell::UserPort& port,
            ProgressView& progress, std::string programFolder);

  // Where outputs go; mirrors the output folder setting.
  void setOutputFolder(const std::string& folder) { outputFolder_ = folder; }
  const std::string& outputFolder() const { return outputFolder_; }

  // Converts every checked row to `format`: in list order, or as many files
  // at once as the simultaneous conversions setting allows. Either way the
  // outputs get the names, and the list of outputs the order, of a run in
  // list order. False when the command could not start (nothing to convert,
  // unusable settings, no output folder).
  bool ConvertChecked(OutputFormat format);
  // "Convert to CUE": the checked rows joined into one disc image with its
  // cue sheet, or, with multi-track output ticked, each row converted to its
  // own file and one sheet listing them.
  void ConvertToCue();

  // Converts only the stretch of `row` from `startSeconds` to `endSeconds`
  // (`keep`), or the row without it joined at the sample (not `keep`). The
  // seconds count from the row's start (the track's, for a cue-track row).
  // Nothing happens unless the end lies after the start.
  void ConvertPart(int row, double startSeconds, double endSeconds, bool keep, OutputFormat format);

  // Cuts `row` at `stamps` (whole seconds from the row's start, ascending)
  // into the files Track1, Track2, ... whether or not the row is checked.
  void ConvertSplit(int row, const std::vector<int>& stamps, OutputFormat format);

  // The progress window's Cancel: every row unchecked, every running file
  // stops after its current block.
  void cancel();
  // A stop from outside the program's own windows (SIGINT, SIGTERM): every
  // running file stops at once, its unfinished output is removed, and no
  // further file starts. Only sets flags, so any thread may call it.
  void abort() { abortRequested_ = true; }
  bool aborted() const { return abortRequested_; }

  // How long an encoder may take no input before its file fails.
  void setEncoderStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }

  // One command of the user that runs several conversions (sondrel-cli
  // cutting or splitting several files): while the returned object lives,
  // what each of them writes stays taken for the next, as within one batch.
  class Run {
   public:
    explicit Run(Converter& converter) : converter_(converter) { ++converter_.runDepth_; }
    ~Run() {
      if (--converter_.runDepth_ == 0) converter_.runStarted_ = false;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    Converter& converter_;
  };

  // The cue sheet of a prepared split, beside the split row's file (but never
  // over a sheet the list came from); false, with the message shown, when it
  // cannot be written.
  bool writeSplitSheet(int row, const std::vector<int>& stamps);

  // A converted file, still under its temporary name, and what its check found.
  struct WrittenOutput {
    PendingOutput file;
    bool verified = false;
    // Set when the lossless check failed: the file is kept for inspection.
    std::string verifyFailure;
    // Found while the file was made, written with its tags.
    std::optional<formats::Picture> cover;
    std::shared_ptr<LoudnessMeter> loudness;
    // What the check found in the file before its tags: tags written after
    // must leave exactly as much audio.
    audio::MediaLength length;
  };

  int convertedCount() const { return convertedCount_; }
  // Rows of the last batch left alone because their output was newer than
  // their source ("Only convert what is new").
  int upToDateCount() const { return upToDate_; }
  const std::vector<std::string>& outputs() const { return outputs_; }
  // The list row of each output, in the same order.
  const std::vector<int>& outputRows() const { return outputRows_; }
  // Rows whose conversion failed in the last command.
  int failures() const { return failures_; }
  // The outputs of the last command that were decoded back and found to hold
  // exactly the samples fed to their encoders ("Verify lossless output").
  const std::vector<std::string>& verifiedOutputs() const { return verifiedOutputs_; }

  // Where the effects attach (after the writer starts, on the stream it is
  // fed from) and where the source's tags are carried into the output (after
  // the file is complete).
  std::function<void(audio::Stream& feed)> attachEffects;
  // Whether attachEffects would attach anything to the next file; asked
  // before its stream opens. Unset, any attachEffects counts as an effect.
  std::function<bool()> effectsSwitchedOn;
  // Returns the message of a tag write that failed, empty when all went well.
  std::function<std::string(OutputFormat format, const shell::TAudioItem& source, const std::string& caption,
                            const std::string& outputPath)>
      transferTags;
  // The cue sheet file a row was read from, if any: it is the user's too, and
  // no output may take its place.
  std::function<std::string(const shell::TAudioItem& row)> sheetFileOf;
  // The title and performer a cue sheet gives a row (its tags as the property
  // window shows them).
  std::function<formats::TagSummary(const shell::TAudioItem& row, const std::string& caption)> rowTags;
  // The disc of the cue sheet a row came from, for the header of the sheets
  // written of it; unset or empty, the header keeps its placeholders.
  std::function<SheetDisc(const shell::TAudioItem& row)> rowDisc;
  // The tags a naming pattern puts into a row's output path (the name and
  // folder parts are the converter's own).
  std::function<NamingFields(const shell::TAudioItem& row, const std::string& caption)> namingFields;

  // Where `pattern` would put the output of `row` in `format`, relative to
  // the output folder, before any "_1" a taken name would get: what the
  // options window shows under the pattern. Empty for no such row.
  std::string patternPreview(int row, const std::string& pattern, OutputFormat format) const;

 private:
  struct Source;
  // Where a conversion takes its audio from: the whole row, or stretches of
  // it in seconds from the row's start (an end below 0: the row's end).
  struct Piece {
    double from = 0;
    double to = -1;
  };
  struct Cut {
    std::vector<Piece> pieces;
    // The file bar shows the position in the whole row, not in the pieces.
    bool wholeRowProgress = false;
    // A part is not counted as a converted row; a split track gets no tags.
    bool counted = true;
    bool tagged = true;
  };

  // The output path of `source` with `extension`; makes the output folder.
  // `plannedBefore` counts files of the batch named but not yet converted
  // (the track rule numbers on from them). The name is claimed: no later
  // output of the command takes it. `alsoTaken` rules out names for a reason
  // of the caller's (a disc image whose sheet would replace a source).
  std::string OutputFileName(const std::string& source, const std::string& extension, int plannedBefore = 0,
                             const std::function<bool(const std::string&)>& alsoTaken = {},
                             const std::string* patternPath = nullptr);
  // The path the naming pattern gives a row, relative to the output folder,
  // without extension; empty when the pattern rule is not chosen.
  std::string patternPathOf(const shell::FileRow& row, const std::string& source, const std::string& pattern) const;
  // Makes the sub-folders of `path` below the output folder; a name taken by
  // anything but a folder fails the file.
  void makeSubFolders(const std::string& path) const;
  // The path of a sheet the command writes: `wanted`, or with "_1", "_2"...
  // when that is a file of the list or one this command wrote; claimed.
  std::string sheetPath(const std::string& wanted);
  // Converts one row to `outputPath`; throws ConversionError when it fails.
  void ConvertFile(int row, const std::string& outputPath, const ConversionOptions& options,
                   const Cut* cut = nullptr);
  // What the pump reports after each block: the file's percentage.
  using BlockProgress = std::function<void(int percent)>;
  // The audio of one conversion, from opening the source to the completed
  // and checked output under its temporary name. It changes nothing of the
  // batch's state, so several run at once on threads of their own. Throws
  // ConversionError when the file fails; nothing is then left behind.
  WrittenOutput convertAudio(const shell::TAudioItem& item, const std::string& outputPath,
                             const ConversionOptions& options, const Cut* cut, const BlockProgress& progress) const;
  // The bookkeeping of a converted row: its tags, its final name, the list of
  // outputs, the count and the total bar. Throws when the file cannot take
  // its name.
  void recordOutput(int row, const shell::TAudioItem& item, const std::string& caption, WrittenOutput& written,
                    OutputFormat format, const Cut* cut);
  // Renames a finished output into place; another name if its own was taken
  // meanwhile (by another program).
  void commitOutput(PendingOutput& file);
  void ConvertCheckedAtOnce(OutputFormat format, int jobs);
  // `stopAtTrackEnd` false when a mixer length bounds a cue track instead.
  Source openSource(const shell::TAudioItem& item, const Cut* cut, bool stopAtTrackEnd = true,
                    shell::OpenPurpose purpose = shell::OpenPurpose::Conversion) const;
  // What a row's conversion starts from: its options and its output name.
  struct PreparedRow {
    ConversionOptions options;
    std::string output;
    // Its output is newer than its source: nothing to do.
    bool upToDate = false;
  };
  // What a batch knows of each row before its first file, with "Only convert
  // what is new": the output's name, and whether it is up to date.
  struct RowPlan {
    std::string output;
    bool upToDate = false;
  };
  // Plans the update and counts the tracks of each album for its gain.
  void planBatch(OutputFormat format);
  // The album a row belongs to for its album gain: its cue sheet, or its folder.
  std::string albumOf(const shell::TAudioItem& item) const;
  // A row up to date: counted, and its share of the total bar is done.
  void skipUpToDate();
  // A row of the batch failed: its album is not whole.
  void rowFailed(const shell::TAudioItem& item);
  // The album gain into the outputs of `album` written before `except`,
  // each rewritten whole or not at all.
  void writeAlbumGain(const std::string& album, const formats::Gain& gain, const std::string& except);
  // The steps before a row is converted: its file must still exist, the
  // settings are read for it and its output is named.
  PreparedRow prepareRow(const shell::FileRow& row, OutputFormat format, int plannedBefore = 0);
  // The progress window names the file being converted.
  void showFile(const std::string& path);
  // False, with a message saying why, when the list is empty or no row is
  // checked.
  bool hasRowsToConvert();
  // The checks and counters every command starts with; false when it cannot run.
  bool beginCommand(OutputFormat format, int totalMaximum, const std::string& caption);
  void ConvertImage(const std::string& outputPath, const ConversionOptions& options);
  void WriteTrackCueSheet();
  // Writes a sheet whole or not at all, and lists it among the outputs.
  void storeSheet(const std::string& path, const std::vector<std::string>& lines);
  SheetTrack sheetTrack(int row) const;
  std::unique_ptr<OutputWriter> startWriter(audio::Stream& feed, const ConversionOptions& options,
                                            const std::string& writePath) const;
  // Pumps the feed into the writer; the bytes it delivered.
  int64_t pump(audio::Stream& feed, OutputWriter& writer, const Source& source, const std::string& path,
               const PendingOutput& file, const BlockProgress& progress) const;
  // Completes the writer's file and checks it; throws when either fails.
  // The length FFmpeg finds in the finished file (nothing for a cancelled one).
  audio::MediaLength finishOutput(audio::Stream& feed, std::unique_ptr<OutputWriter> writer, int64_t fedBytes,
                                  const PendingOutput& file) const;
  // Stops the file at once when the command was stopped from outside.
  void throwIfAborted(const std::string& outputPath) const;
  // Every file of the list (and the sheets rows came from) is protected.
  void protectSources();
  void failed(const ConversionError& error);
  // The meter's facts to the progress view: `now`, or when a moment has
  // passed since they were last told.
  void tellBatch(bool now = false);
  // The meter's files for the checked rows, in list order.
  void meterCheckedRows();
  // The lists of a command's outputs start empty, even when it cannot run.
  void clearResults();

  const audio::Engine& engine_;
  const settings::SettingsModel& settings_;
  shell::FileList& list_;
  shell::UserPort& port_;
  ProgressView& progress_;
  std::string programFolder_;
  std::string outputFolder_;
  OutputLayout layout_;
  int convertedCount_ = 0;
  int progressBase_ = 0;
  // Set on the thread of the windows, read by every running conversion.
  std::atomic<bool> cancelRequested_ = false;
  // Set from anywhere (a signal's thread), never cleared: the program is ending.
  std::atomic<bool> abortRequested_ = false;
  std::chrono::milliseconds stallLimit_{std::chrono::seconds(60)};
  OutputClaims claims_;
  // Names an output may take even where a file stands: the stale outputs of
  // a batch that brings a copy up to date.
  std::set<std::string> replaceable_;
  std::map<const shell::TAudioItem*, RowPlan> plans_;
  AlbumLoudness albums_;
  int upToDate_ = 0;
  int runDepth_ = 0;
  bool runStarted_ = false;
  int failures_ = 0;
  BatchMeter meter_;
  // The meter's file that ConvertFile converts, and the list row of each.
  size_t meterFile_ = 0;
  std::vector<int> meterRows_;
  std::chrono::steady_clock::time_point lastTold_;
  std::vector<std::string> outputs_;
  std::vector<int> outputRows_;
  std::vector<std::string> verifiedOutputs_;
};

// Caption of the progress window for a batch of `format`.
std::string batchCaption(OutputFormat format);

}  // namespace sondrel::convert
