// Converts rows of the file list: the batch over the checked rows and the
// pipeline of one file, from the decoder through an optional mixer and the
// effects into the writer of the output format.
#pragma once

#include <functional>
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

  // Converts every checked row, in list order, to `format`.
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

  // The progress window's Cancel: every row unchecked, the running file stops
  // after its current block.
  void cancel();

  int convertedCount() const { return convertedCount_; }
  const std::vector<std::string>& outputs() const { return outputs_; }
  // The list row of each output, in the same order.
  const std::vector<int>& outputRows() const { return outputRows_; }
  // Rows whose conversion failed in the last command.
  int failures() const { return failures_; }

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
  std::string OutputFileName(const std::string& source, const std::string& extension);
  // Converts one row to `outputPath`; throws ConversionError when it fails.
  void ConvertFile(int row, const std::string& outputPath, const ConversionOptions& options,
                   const Cut* cut = nullptr);
  // `stopAtTrackEnd` false when a mixer length bounds a cue track instead.
  Source openSource(const shell::TAudioItem& item, const Cut* cut, bool stopAtTrackEnd = true,
                    shell::OpenPurpose purpose = shell::OpenPurpose::Conversion);
  // What a row's conversion starts from: its options and its output name.
  struct PreparedRow {
    ConversionOptions options;
    std::string output;
  };
  // The steps before a row is converted: its file must still exist, the
  // settings are read for it, its output is named and the progress shows it.
  PreparedRow prepareRow(const shell::FileRow& row, OutputFormat format);
  // The checks and counters every command starts with; false when it cannot run.
  bool beginCommand(OutputFormat format, int totalMaximum, const std::string& caption);
  void ConvertImage(const std::string& outputPath, const ConversionOptions& options);
  void WriteTrackCueSheet();
  void storeImageSheet(const std::string& outputPath, const std::vector<std::string>& lines);
  SheetTrack sheetTrack(int row) const;
  std::unique_ptr<OutputWriter> startWriter(audio::Stream& feed, const ConversionOptions& options,
                                      const std::string& outputPath);
  void pump(audio::Stream& feed, OutputWriter& writer, const Source& source, const std::string& path);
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
  bool cancelRequested_ = false;
  bool endReached_ = false;
  int failures_ = 0;
  std::vector<std::string> outputs_;
  std::vector<int> outputRows_;
};

// Caption of the progress window for a batch of `format`.
std::string batchCaption(OutputFormat format);

}  // namespace sondrel::convert
