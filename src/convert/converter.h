// Converts rows of the file list: the batch over the checked rows and the
// pipeline of one file, from the decoder through an optional mixer and the
// effects into the writer of the output format.
#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "audio/stream.h"
#include "convert/cue_sheet_writer.h"
#include "convert/encoder_options.h"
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
  enum class Scope { File, Batch };
  explicit ConversionError(const std::string& message, Scope scope = Scope::File)
      : std::runtime_error(message), scope_(scope) {}
  bool endsBatch() const { return scope_ == Scope::Batch; }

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
  // list order.
  void ConvertChecked(OutputFormat format);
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

  int convertedCount() const { return convertedCount_; }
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
  std::function<void(OutputFormat format, const shell::TAudioItem& source, const std::string& caption,
                     const std::string& outputPath)>
      transferTags;
  // The title and performer a cue sheet gives a row (its tags as the property
  // window shows them).
  std::function<formats::TagSummary(const shell::TAudioItem& row, const std::string& caption)> rowTags;
  // The disc of the cue sheet a row came from, for the header of the sheets
  // written of it; unset or empty, the header keeps its placeholders.
  std::function<SheetDisc(const shell::TAudioItem& row)> rowDisc;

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
  // `reserved` names outputs that earlier files of the batch are about to
  // write: they count as taken, as they would be by the time a run in list
  // order came to this file.
  std::string OutputFileName(const std::string& source, const std::string& extension,
                             const std::set<std::string>& reserved = {});
  // Converts one row to `outputPath`; throws ConversionError when it fails.
  void ConvertFile(int row, const std::string& outputPath, const ConversionOptions& options,
                   const Cut* cut = nullptr);
  // What the pump reports after each block: the file's percentage.
  using BlockProgress = std::function<void(int percent)>;
  // The audio of one conversion, from opening the source to the completed
  // output. It changes nothing of the batch's state, so several run at once
  // on threads of their own. True when the output was verified against what
  // was fed; throws ConversionError, the output removed unless it failed the
  // check.
  bool convertAudio(const shell::TAudioItem& item, const std::string& outputPath, const ConversionOptions& options,
                    const Cut* cut, const BlockProgress& progress) const;
  // The bookkeeping of a converted row: the list of outputs, the count, the
  // total bar and the tags.
  void recordOutput(int row, const shell::TAudioItem& item, const std::string& caption,
                    const std::string& outputPath, OutputFormat format, const Cut* cut, bool verified);
  void ConvertCheckedAtOnce(OutputFormat format, int jobs);
  // `stopAtTrackEnd` false when a mixer length bounds a cue track instead.
  Source openSource(const shell::TAudioItem& item, const Cut* cut, bool stopAtTrackEnd = true,
                    shell::OpenPurpose purpose = shell::OpenPurpose::Conversion) const;
  // What a row's conversion starts from: its options and its output name.
  struct PreparedRow {
    ConversionOptions options;
    std::string output;
  };
  // The steps before a row is converted: its file must still exist, the
  // settings are read for it and its output is named.
  PreparedRow prepareRow(const shell::FileRow& row, OutputFormat format, const std::set<std::string>& reserved = {});
  // The progress window names the file being converted.
  void showFile(const std::string& path);
  // False, with a message saying why, when the list is empty or no row is
  // checked.
  bool hasRowsToConvert();
  // The checks and counters every command starts with; false when it cannot run.
  bool beginCommand(OutputFormat format, int totalMaximum, const std::string& caption);
  void ConvertImage(const std::string& outputPath, const ConversionOptions& options);
  void WriteTrackCueSheet();
  void storeImageSheet(const std::string& outputPath, const std::vector<std::string>& lines);
  SheetTrack sheetTrack(int row) const;
  std::unique_ptr<OutputWriter> startWriter(audio::Stream& feed, const ConversionOptions& options,
                                            const std::string& outputPath) const;
  void pump(audio::Stream& feed, OutputWriter& writer, const Source& source, const std::string& path,
            const BlockProgress& progress) const;
  void failed(const ConversionError& error);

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
  int failures_ = 0;
  std::vector<std::string> outputs_;
  std::vector<int> outputRows_;
  std::vector<std::string> verifiedOutputs_;
};

// Caption of the progress window for a batch of `format`.
std::string batchCaption(OutputFormat format);

}  // namespace sondrel::convert
