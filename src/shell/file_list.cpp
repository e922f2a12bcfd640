/*
 * Keeps the list's rows and brings them in from paths. A single file is read directly, while
 * several sources go through a ReadingPool: either run to the end at once (addSources) or in timed
 * slices (startAdding, then appendAdded until it returns false). Every entry passes through
 * takeEntry, which skips paths already counted in pathCounts_, records refusals, and hands cue
 * sheets to the cue expander, whose rows return through appendRow. appendBatch is where rows join
 * rows_, the observer hears of it, and checkedCount_ and the status text follow. Removing, sorting
 * and moving keep focused_ on the same row and keep pathCounts_ matched to the rows.
 */
#include "shell/file_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shell/decoders.h"
#include "shell/extensions.h"
#include "shell/list_entry.h"
#include "shell/list_texts.h"
#include "shell/reading_pool.h"

namespace fs = std::filesystem;

namespace sondrel::shell {
namespace {

std::string totalSelectedText(int count) { return "Total selected:" + std::to_string(count); }

// Rows appended to a view at once while adding; a view takes a batch far
// faster than as many single rows.
constexpr size_t kBatchRows = 512;

// The folder a cue sheet's rows were found in, while the sheet adds them.
class ScopedBaseFolder {
 public:
  // The slot's old value is saved and restored on destruction, also when the sheet's adding leaves
  // by an exception, so an outer folder comes back after an inner sheet; copying is deleted so no
  // slot is restored twice.
  ScopedBaseFolder(std::string& slot, const std::string& folder) : slot_(slot), before_(slot) { slot_ = folder; }
  ~ScopedBaseFolder() { slot_ = std::move(before_); }
  ScopedBaseFolder(const ScopedBaseFolder&) = delete;
  ScopedBaseFolder& operator=(const ScopedBaseFolder&) = delete;

 private:
  std::string& slot_;
  std::string before_;
};

}  // namespace

FileList::FileList(const audio::Engine& engine, UserPort& port) : engine_(engine), port_(port) {}

FileList::~FileList() = default;

bool FileList::hasSelection() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const FileRow& r) { return r.selected; });
}

bool FileList::isInList(const std::string& path) const { return pathCounts_.count(path) > 0; }

void FileList::addFile(const std::string& path) {
  std::error_code ec;
  // Anything that is not a regular file (following links) is skipped without an error, as is a
  // path already in the list.
  if (!fs::is_regular_file(path, ec) || isInList(path)) return;
  ListEntry entry = readListEntry(engine_, path, cueExpander_ != nullptr, true);
  std::vector<FileRow> batch;
  takeEntry(entry, batch);
  appendBatch(batch);
}

void FileList::takeEntry(ListEntry& entry, std::vector<FileRow>& batch) {
  // Counts every entry met, Missing ones too; the re-read branches below take back the count of
  // their recursive call, so each entry counts once in addingCount.
  ++addingMet_;
  if (entry.kind == ListEntry::Kind::Missing) return;
  // Checked here, in order: a path met twice in one adding is added once.
  if (isInList(entry.path)) return;
  switch (entry.kind) {
    case ListEntry::Kind::Missing: return;
    case ListEntry::Kind::Row:
      ++pathCounts_[entry.path];
      // Rows from a batch get their folder here; rows that come back through appendRow take
      // addingFolder_ instead.
      if (entry.row.item) entry.row.item->baseFolder = entry.baseFolder;
      batch.push_back(std::move(entry.row));
      // Flushed as soon as it is full, so no batch the view receives exceeds kBatchRows rows.
      if (batch.size() >= kBatchRows) appendBatch(batch);
      return;
    case ListEntry::Kind::Refused: refuse(entry.path, std::move(entry.reason)); return;
    case ListEntry::Kind::CueSheet: {
      // Rows gathered so far go in first, because the sheet's tracks arrive at once through
      // appendRow and must follow them in order.
      appendBatch(batch);
      // The sheet's rows come back through appendRow, in the same folder.
      const ScopedBaseFolder base(addingFolder_, entry.baseFolder);
      if (cueExpander_) cueExpander_->addCueFile(entry.path);
      return;
    }
    case ListEntry::Kind::EmbeddedCue: {
      appendBatch(batch);
      {
        const ScopedBaseFolder base(addingFolder_, entry.baseFolder);
        if (cueExpander_ && cueExpander_->addEmbeddedCue(entry.path)) return;
      }
      // The sheet is gone since it was seen: the file is added as it is.
      ListEntry plain = readListEntry(engine_, entry.path, false, true);
      plain.baseFolder = std::move(entry.baseFolder);
      takeEntry(plain, batch);
      --addingMet_;
      return;
    }
    case ListEntry::Kind::ListThread: {
      // An entry of this kind carries only its path: it is read here, in the caller, and the
      // result taken in its place.
      ListEntry read = readListEntry(engine_, entry.path, cueExpander_ != nullptr, true);
      read.baseFolder = std::move(entry.baseFolder);
      takeEntry(read, batch);
      --addingMet_;
      return;
    }
  }
}

void FileList::refuse(const std::string& path, std::string reason) {
  // A path refused twice is reported once; an empty reason gets the general text.
  if (!refusedPaths_.insert(path).second) return;
  refused_.push_back({path, reason.empty() ? "not an audio file Sondrel can read" : std::move(reason)});
}

// The cue expander's way in. Each row counts under its file name, so a file split into 12 tracks
// has count 12 and stays in the list until its last track row is removed; no isInList test is made
// here.
void FileList::appendRow(FileRow row) {
  if (row.item) {
    ++pathCounts_[row.item->fileName];
    if (row.item->baseFolder.empty()) row.item->baseFolder = addingFolder_;
  }
  std::vector<FileRow> batch;
  batch.push_back(std::move(row));
  appendBatch(batch);
}

// The single place rows join rows_. The observer gets the new indices before the insertion: 3 rows
// onto 10 give rowsAboutToBeInserted(10, 12). Every row comes in checked, so checkedCount_ grows
// by the batch size; the batch is cleared so the caller can reuse it.
void FileList::appendBatch(std::vector<FileRow>& batch) {
  if (batch.empty()) return;
  const int first = rowCount();
  const int last = first + static_cast<int>(batch.size()) - 1;
  if (observer_) observer_->rowsAboutToBeInserted(first, last);
  for (FileRow& row : batch) {
    row.checked = true;
    rows_.push_back(std::move(row));
  }
  if (observer_) observer_->rowsInserted();
  checkedCount_ += static_cast<int>(batch.size());
  batch.clear();
  port_.setStatus(1, totalSelectedText(checkedCount_));
}

void FileList::addFolderFiles(const std::string& folder, bool recursive) {
  addSources({AddSource{folder, true, recursive}});
}

void FileList::dropNames(const std::vector<std::string>& names) { addSources(dropSources(names)); }

// A name with no extension that is a folder becomes a recursive folder source; any other name must
// pass isDroppable, so a folder named "Album.2" is judged by its extension as a file would be.
std::vector<AddSource> FileList::dropSources(const std::vector<std::string>& names) {
  std::vector<AddSource> sources;
  for (const auto& name : names) {
    const std::string ext = lowerExtension(name);
    std::error_code ec;
    if (ext.empty() && fs::is_directory(name, ec)) sources.push_back({name, true, true});
    else if (isDroppable(name)) sources.push_back({name, false, false});
  }
  return sources;
}

void FileList::addSources(std::vector<AddSource> sources) {
  if (sources.empty()) return;
  // One file source is added directly, without a pool.
  if (sources.size() == 1 && !sources.front().folder) {
    addFile(sources.front().path);
    return;
  }
  // A local pool run to the end before returning; it is separate from pool_ and leaves addingMet_
  // alone.
  ReadingPool pool(engine_, cueExpander_ != nullptr);
  pool.add(std::move(sources));
  std::vector<FileRow> batch;
  while (!pool.done())
    for (ListEntry& entry : pool.take(kBatchRows, true)) takeEntry(entry, batch);
  appendBatch(batch);
}

void FileList::startAdding(std::vector<AddSource> sources) {
  // Only the first call of an adding makes the pool and resets the count; sources given while it
  // runs join the same pool, and the count runs on across them.
  if (!pool_) {
    pool_ = std::make_unique<ReadingPool>(engine_, cueExpander_ != nullptr, true);
    addingMet_ = 0;
  }
  pool_->add(std::move(sources));
}

size_t FileList::addingCount() const { return addingMet_; }

bool FileList::appendAdded(std::chrono::milliseconds budget) {
  // A cue sheet's message box runs the window's events, which may call here
  // again: the rows are appended by the outer call only.
  if (!pool_ || appending_) return pool_ != nullptr;
  appending_ = true;
  const auto until = std::chrono::steady_clock::now() + budget;
  std::vector<FileRow> batch;
  // A batch in progress is finished before the clock is looked at again, so a call can run past
  // its budget by one batch. An empty take means nothing is ready yet, not that the adding is
  // over.
  while (pool_ && std::chrono::steady_clock::now() < until) {
    std::vector<ListEntry> entries = pool_->take(kBatchRows, false);
    if (entries.empty()) break;
    for (ListEntry& entry : entries)
      if (pool_) takeEntry(entry, batch);
    appendBatch(batch);
  }
  appendBatch(batch);
  // The pool is released only once it is done; the false return then tells the caller that the
  // adding is over.
  if (pool_ && pool_->done()) pool_.reset();
  appending_ = false;
  return pool_ != nullptr;
}

void FileList::stopAdding() {
  if (!pool_) return;
  // Rows already appended stay in the list.
  pool_->stop();
  pool_.reset();
}

void FileList::forgetPath(const std::string& path) {
  auto it = pathCounts_.find(path);
  // The entry goes only at zero, so isInList turns false just when the last row of that path
  // leaves.
  if (it != pathCounts_.end() && --it->second <= 0) pathCounts_.erase(it);
}

void FileList::releaseRow(FileRow& row) {
  if (!row.item) return;
  // The release callback is told before the path count drops.
  if (onRelease_) onRelease_(row.item.get());
  forgetPath(row.item->fileName);
}

void FileList::deleteSelected() {
  // Runs of selected rows, from the last; a few go one run at a time, many
  // (every tenth row of a library) in one pass over the list.
  std::vector<std::pair<int, int>> runs;
  // Runs are found from the end, in falling order, so erasing one run leaves the indices of the
  // lower runs still to erase unchanged; rows 2, 3 and 7 selected give runs (7,7) then (2,3).
  for (int i = rowCount() - 1; i >= 0; --i) {
    if (!rows_[static_cast<size_t>(i)].selected) continue;
    int first = i;
    while (first > 0 && rows_[static_cast<size_t>(first - 1)].selected) --first;
    runs.emplace_back(first, i);
    // The loop's --i then resumes just below the run.
    i = first;
  }
  if (runs.empty()) return;
  const int focusedBefore = focused_;
  int focusShift = 0;
  bool focusGone = false;
  // The focus moves up by the length of each run wholly above it: with runs (7,7) and (2,3) a
  // focus on 5 moves by 2 to 3; a focus inside a run is lost.
  for (const auto& [first, last] : runs) {
    if (focusedBefore >= first && focusedBefore <= last) focusGone = true;
    else if (focusedBefore > last) focusShift += last - first + 1;
  }
  constexpr size_t kRunsOneByOne = 32;
  int removedChecked = 0;
  if (runs.size() <= kRunsOneByOne) {
    for (const auto& [first, last] : runs) {
      if (observer_) observer_->rowsAboutToBeRemoved(first, last);
      for (int i = first; i <= last; ++i) {
        FileRow& row = rows_[static_cast<size_t>(i)];
        if (row.checked) ++removedChecked;
        releaseRow(row);
      }
      rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
      if (observer_) observer_->rowsRemoved();
    }
  } else {
    if (observer_) observer_->rowsAboutToBeReset();
    for (FileRow& row : rows_) {
      if (!row.selected) continue;
      if (row.checked) ++removedChecked;
      releaseRow(row);
    }
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const FileRow& r) { return r.selected; }), rows_.end());
    if (observer_) observer_->rowsReset();
  }
  focused_ = focusGone || focusedBefore < 0 ? -1 : focusedBefore - focusShift;
  // checkedCount_ is lowered by the removed checked rows rather than recounted.
  if (removedChecked > 0) {
    checkedCount_ -= removedChecked;
    port_.setStatus(1, totalSelectedText(checkedCount_));
  }
}

void FileList::clear() {
  // Adding stops first, so no pooled entry arrives after the rows are gone.
  stopAdding();
  if (!rows_.empty()) {
    if (observer_) observer_->rowsAboutToBeRemoved(0, rowCount() - 1);
    for (auto& row : rows_)
      if (row.item && onRelease_) onRelease_(row.item.get());
    rows_.clear();
    // Cleared at once rather than by forgetPath per row, since every row goes.
    pathCounts_.clear();
    focused_ = -1;
    if (observer_) observer_->rowsRemoved();
  }
  checkedCount_ = 0;
  port_.setStatus(1, totalSelectedText(0));
}

namespace {

// Bytes compared after std::tolower; when one string is a prefix of the other, the shorter comes
// first, so "Ab" < "abc".
int compareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The length a row shows: a cue track's stretch, else the whole file.
double shownLength(const FileRow& row) {
  if (!row.item) return 0.0;
  return row.item->rowKind == RowKind::CueTrack ? static_cast<double>(row.item->trackLength) : row.item->duration;
}

int compareBy(SortKey key, const FileRow& a, const FileRow& b) {
  switch (key) {
    case SortKey::Name: {
      const int c = compareNoCase(a.caption, b.caption);
      // Names equal but for case get a fixed order from the byte compare: "ABC" and "abc" tie
      // above, then "ABC" comes first because 'A' is below 'a'.
      return c != 0 ? c : a.caption.compare(b.caption);
    }
    case SortKey::Length: {
      const double x = shownLength(a), y = shownLength(b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case SortKey::Size: return a.sizeBytes < b.sizeBytes ? -1 : a.sizeBytes > b.sizeBytes ? 1 : 0;
    // Ties keep their earlier order through the stable sort.
    case SortKey::Type: return compareNoCase(a.typeText, b.typeText);
  }
  return 0;
}

}  // namespace

void FileList::sortBy(SortKey key, bool descending) {
  if (rows_.size() < 2) return;
  const TAudioItem* focusedItem = focused_ >= 0 && focused_ < rowCount() ? rows_[static_cast<size_t>(focused_)].item.get() : nullptr;
  if (observer_) observer_->rowsAboutToBeReset();
  // Descending flips the comparison instead of reversing the result, so equal rows keep their
  // earlier order either way.
  std::stable_sort(rows_.begin(), rows_.end(), [key, descending](const FileRow& a, const FileRow& b) {
    const int c = compareBy(key, a, b);
    return descending ? c > 0 : c < 0;
  });
  focused_ = -1;
  // The focused row is found again by its record; a focused row with no record ends with no focus.
  for (int i = 0; focusedItem && i < rowCount(); ++i)
    if (rows_[static_cast<size_t>(i)].item.get() == focusedItem) focused_ = i;
  if (observer_) observer_->rowsReset();
}

void FileList::selectAll() {
  if (rows_.empty()) return;
  // Checks and selection are set together, and the count is set without counting.
  for (auto& row : rows_) row.checked = row.selected = true;
  checkedCount_ = rowCount();
  port_.setStatus(1, totalSelectedText(checkedCount_));
  if (observer_) observer_->rowsChanged(0, rowCount() - 1);
}

void FileList::selectNone() {
  if (rows_.empty()) return;
  for (auto& row : rows_) row.checked = row.selected = false;
  checkedCount_ = 0;
  port_.setStatus(1, totalSelectedText(0));
  if (observer_) observer_->rowsChanged(0, rowCount() - 1);
}

void FileList::invertSelection() {
  if (rows_.empty()) return;
  for (auto& row : rows_) {
    row.checked = !row.checked;
    // The selection follows the new checks and is not inverted on its own.
    row.selected = row.checked;
  }
  updateCheckedStatus();
  if (observer_) observer_->rowsChanged(0, rowCount() - 1);
}

void FileList::moveRow(int from, int insertAt) {
  // The row is made anew at its new place with the same record, check and
  // selection; the old one goes. `insertAt` counts before the removal.
  FileRow moving = std::move(rows_[static_cast<size_t>(from)]);
  if (observer_) observer_->rowsAboutToBeRemoved(from, from);
  rows_.erase(rows_.begin() + from);
  if (observer_) observer_->rowsRemoved();
  // `insertAt` counts positions before the removal: moving row 2 to insertAt 5 gives target 4,
  // before the row that was at 5.
  const int target = insertAt > from ? insertAt - 1 : insertAt;
  if (observer_) observer_->rowsAboutToBeInserted(target, target);
  rows_.insert(rows_.begin() + target, std::move(moving));
  if (observer_) observer_->rowsInserted();
  focused_ = target;
  if (observer_) observer_->focusChanged(target);
}

void FileList::moveUp() {
  const int i = focused_;
  if (i > 0 && i < rowCount()) moveRow(i, i - 1);
}

void FileList::moveDown() {
  const int i = focused_;
  // i + 2 because of that count: row 3 with insertAt 5 lands at 4, one down.
  if (i >= 0 && i < rowCount() - 1) moveRow(i, i + 2);
}

void FileList::moveFocusedTo(int target) {
  const int from = focused_;
  if (from < 0 || from >= rowCount()) return;
  // A negative target means the end of the list.
  const int insertAt = target < 0 ? rowCount() : std::min(target, rowCount());
  if (insertAt == from || insertAt == from + 1) return;  // already there
  moveRow(from, insertAt);
}

void FileList::listClicked() {
  // setChecked changes neither checkedCount_ nor the status; this recount brings them up to date.
  if (!rows_.empty()) updateCheckedStatus();
}

void FileList::setChecked(int row, bool checked) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<size_t>(row)].checked = checked;
  if (observer_) observer_->rowsChanged(row, row);
}

void FileList::setSelected(int row, bool selected) {
  if (row < 0 || row >= rowCount()) return;
  // No observer notice is given.
  rows_[static_cast<size_t>(row)].selected = selected;
}

// Any index out of range means no row has the focus.
void FileList::setFocused(int row) { focused_ = row >= 0 && row < rowCount() ? row : -1; }

int FileList::countChecked() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const FileRow& r) { return r.checked; }));
}

void FileList::updateCheckedStatus() {
  checkedCount_ = countChecked();
  port_.setStatus(1, totalSelectedText(checkedCount_));
}

CommandStates FileList::commandStates(bool playbackExists) const {
  CommandStates s;
  // Convert looks at the kept count, which stays stale between setChecked and the next recount;
  // row commands scan the selection each time.
  s.convert = checkedCount_ != 0;
  s.rowCommands = hasSelection();
  s.transport = playbackExists;
  return s;
}

}  // namespace sondrel::shell
