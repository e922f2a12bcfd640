// "Convert to CUE": the checked rows joined into one disc image through one
// mixer, with a gap of silence between them when asked, and the cue sheet
// that says where each starts; or each row in its own file with one sheet.
// INDEX times come from the frames the mixer gave out before each track, so
// the sheet and the image agree to the frame.
#include <vector>

#include "audio/mixer.h"
#include "convert/conversion_options.h"
#include "convert/conversion_parts.h"
#include "convert/converter.h"
#include "convert/cue_sheet_writer.h"
#include "convert/output_verifier.h"
#include "formats/ape_tag.h"
#include "shell/folders.h"
#include "shell/list_texts.h"

namespace sondrel::convert {

SheetTrack Converter::sheetTrack(int row) const {
  const shell::FileRow& r = list_.row(row);
  const formats::TagSummary tags = rowTags ? rowTags(*r.item, r.caption) : formats::TagSummary{};
  SheetTrack track;
  track.title = trackTitle(tags.title, r.caption);
  track.performer = tags.artist;
  if (rowDisc) track.disc = rowDisc(*r.item);
  return track;
}

void Converter::ConvertToCue() {
  const auto format = outputFormatNumbered(settings_.list("cueformatcom") + 1);
  if (!format) return;
  if (settings_.check("ccuemfile")) {
    // A batch that could not start wrote nothing for a sheet to list.
    if (ConvertChecked(*format)) WriteTrackCueSheet();
    return;
  }
  clearResults();
  if (!hasRowsToConvert()) return;
  if (!beginCommand(*format, list_.checkedCount() * 100, "Convert Audio Files to CUE Files")) return;
  try {
    const ConversionOptions options = readConversionOptions(settings_, *format, layout_);
    // The image and its sheet go together: a name is only free when both
    // are (the image's own sheet must not replace the sheet it came from).
    const bool sheetInTag = settings_.check("ccueape2");
    const bool overwrite = settings_.check("coverwrite");
    const std::string output =
        OutputFileName(settings_.text("ecuename"), options.extension, 0, [&](const std::string& path) {
          return !sheetInTag && claims_.taken(cuePathFor(path), overwrite);
        });
    if (!sheetInTag) claims_.claim(cuePathFor(output));
    ConvertImage(output, options);
  } catch (const ConversionError& e) {
    failed(e);
    if (e.endsBatch()) port_.setStatus(0, e.what());
  }
}

void Converter::ConvertImage(const std::string& outputPath, const ConversionOptions& options) {
  std::vector<int> rows;
  for (int i = 0; i < list_.rowCount(); ++i)
    if (list_.row(i).checked && list_.row(i).item) rows.push_back(i);
  if (!progress_.isShowing()) progress_.showProgress();
  layout_ = options.layout;

  auto owned = std::make_unique<audio::MixerSource>(layout_.rate, layout_.channels);
  audio::MixerSource& mixer = *owned;
  const int64_t gapFrames =
      settings_.check("ccuegrap") ? static_cast<int64_t>(settings_.number("ecuegrap")) * layout_.rate : 0;

  // The tracks the image holds, and the row being mixed. A row that cannot be
  // opened is left out of the image and the sheet alike, so later INDEX
  // times never count it.
  std::vector<SheetTrack> tracks;
  size_t next = 0;
  int rowsDone = 0;
  Source current;
  auto addNextRow = [&]() -> bool {
    while (next < rows.size()) {
      const int row = rows[next++];
      const shell::TAudioItem item = *list_.row(row).item;
      progress_.setFileLabel("Convert File:" + shell::fileNameOf(item.fileName));
      try {
        Source source = openSource(item, nullptr, false);
        const int64_t frames =
            source.isCueTrack ? (source.partEnd - source.partStart) / source.stream->blockAlign() : -1;
        const int64_t delay = tracks.empty() ? 0 : gapFrames;
        const int64_t at = mixer.framesMixed();
        if (!mixer.addInput(std::move(source.stream), delay, frames)) throw ConversionError("Error creating stream!");
        SheetTrack track = sheetTrack(row);
        track.gapStart = at;
        track.start = at + delay;
        tracks.push_back(std::move(track));
        rowsDone = static_cast<int>(next) - 1;
        current = std::move(source);
        return true;
      } catch (const ConversionError& e) {
        failed(e);
      }
    }
    return false;
  };
  mixer.setEndCallback([&] { addNextRow(); });
  if (!addNextRow()) return;
  auto feed = std::make_unique<audio::Stream>(std::move(owned), mixerLayout(layout_.bits));

  PendingOutput image(outputPath);
  std::unique_ptr<OutputWriter> writer;
  try {
    writer = startWriter(*feed, options, image.path());
  } catch (const ConversionError& e) {
    if (e.endsBatch()) throw;
    const std::string what = e.what();
    const size_t because = what.find(": ");
    throw ConversionError("Couldn't use Encoder" + (because == std::string::npos ? std::string() : what.substr(because)));
  }
  const auto verifier = OutputVerifier::watch(*feed, options);
  if (attachEffects) attachEffects(*feed);

  std::vector<uint8_t> buffer(kBlockBytes);
  int64_t fed = 0;
  while (!feed->ended()) {
    const size_t n = feed->read(buffer.data(), buffer.size());
    fed += static_cast<int64_t>(n);
    throwIfAborted(outputPath);
    if (!writer->write(buffer.data(), n, feed->format())) throw ConversionError(writeError(*writer, image));
    if (cancelRequested_) {
      port_.setStatus(0, "User Cancel Converting");
      break;
    }
    const int percent = current.percentDone();
    progress_.setFileProgress(percent);
    progress_.setTotalProgress(rowsDone * 100 + percent);
    port_.processEvents();
  }
  if (!cancelRequested_) {
    progress_.setFileProgress(100);
    progress_.setTotalProgress(progress_.totalMaximum());
  }
  const int64_t written = feed->position() / feed->blockAlign();
  finishOutput(*feed, std::move(writer), fed, image);
  // The audio is complete; whatever fails after this leaves the bar full.
  progressBase_ = progress_.totalMaximum();
  std::string verifyFailure;
  if (verifier && !cancelRequested_) {
    if (verifier->matches(image.path())) verifiedOutputs_.push_back(outputPath);
    else verifyFailure = "Verify failed: " + outputPath;
  }
  // After a Cancel the sheet lists only the tracks the partial image holds.
  std::erase_if(tracks, [written](const SheetTrack& t) { return t.start >= written && t.start > 0; });
  const std::vector<std::string> sheet = imageCueSheet(shell::fileNameOf(outputPath), tracks, layout_.rate);
  // A sheet kept in the image's tag goes in before the image takes its name.
  const bool sheetInTag = settings_.check("ccueape2");
  std::string tagFailure;
  if (sheetInTag) {
    formats::TAPETag tag;
    tag.Read(image.path());
    tag.SetField("Cuesheet", sheetText(sheet));
    if (!tag.Write(image.path())) tagFailure = "Can not save APE tag to: " + outputPath;
  }
  commitOutput(image);
  if (!verifyFailure.empty()) throw ConversionError(verifyFailure);
  outputs_.push_back(image.finalPath());
  if (!tagFailure.empty()) throw ConversionError(tagFailure);
  if (!sheetInTag) storeSheet(cuePathFor(image.finalPath()), sheet);
}

void Converter::storeSheet(const std::string& path, const std::vector<std::string>& lines) {
  if (const std::string why = writeWholeFile(path, sheetText(lines)); !why.empty())
    throw ConversionError("Cannot create " + path + ": " + why);
  outputs_.push_back(path);
}

bool Converter::writeSplitSheet(int row, const std::vector<int>& stamps) {
  if (row < 0 || row >= list_.rowCount() || !list_.row(row).item) return false;
  const std::string path = list_.row(row).item->fileName;
  clearResults();
  claims_.reset();
  protectSources();
  // Only a sheet: nothing is converted, so nothing counts as an output.
  const std::string sheet = sheetPath(cuePathFor(path));
  if (const std::string why = writeWholeFile(sheet, sheetText(splitCueSheet(path, stamps))); !why.empty()) {
    port_.showError("Cannot create " + sheet + ": " + why);
    return false;
  }
  return true;
}

void Converter::WriteTrackCueSheet() {
  // Written after the batch, so the sheet names the files that were really
  // written, under either naming rule.
  if (outputs_.empty()) return;
  std::vector<SheetTrack> tracks;
  for (size_t i = 0; i < outputs_.size(); ++i) {
    SheetTrack track = sheetTrack(outputRows_[i]);
    track.file = outputs_[i];
    tracks.push_back(std::move(track));
  }
  try {
    storeSheet(sheetPath(cuePathFor(shell::AddSlash(outputFolder_) + settings_.text("ecuename"))),
               trackCueSheet(tracks));
  } catch (const ConversionError& e) {
    // The files are there and counted; only their list is missing.
    port_.showError(e.what());
    ++failures_;
  }
}

}  // namespace sondrel::convert
