// The file list: the rows the user collects, the record behind each, and the
// list commands. Views (the Qt list, the terminal) observe it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audio/engine.h"
#include "shell/audio_item.h"
#include "shell/user_port.h"

namespace sondrel::shell {

struct FileRow {
  std::string caption;      // file name, or a cue track's title
  std::string lengthText;   // "hh:nn:ss"
  std::string sizeText;
  std::string typeText;     // "MP3"
  std::string infoText;
  std::string iconExtension;  // extension the row's icon stands for
  int64_t sizeBytes = -1;     // what the size text stands for, to sort by; -1 unknown
  bool checked = true;
  bool selected = false;
  std::unique_ptr<TAudioItem> item;
};

// Told about every change of the rows, so that a view can follow.
class FileListObserver {
 public:
  virtual ~FileListObserver() = default;
  virtual void rowsAboutToBeInserted(int first, int last) = 0;
  virtual void rowsInserted() = 0;
  virtual void rowsAboutToBeRemoved(int first, int last) = 0;
  virtual void rowsRemoved() = 0;
  virtual void rowsChanged(int first, int last) = 0;  // check, selection or texts
  virtual void focusChanged(int row) = 0;
  // Many rows went or moved at once (a sort, a large delete): every row may
  // be another now, and the selection and focus are the rows' own again.
  virtual void rowsAboutToBeReset() = 0;
  virtual void rowsReset() = 0;
};

// Expands cue sheets into rows; supplied by the cue sheet reader.
class CueExpander {
 public:
  virtual ~CueExpander() = default;
  // A ".cue" file: adds its tracks.
  virtual void addCueFile(const std::string& path) = 0;
  // An audio file with a cue sheet in its APE tag: adds its tracks and answers true.
  virtual bool addEmbeddedCue(const std::string& path) = 0;
};

// A file that exists but could not be added, and why, in words for the user.
struct RefusedFile {
  std::string path;
  std::string reason;
};

struct AddSource;
struct ListEntry;
class ReadingPool;

// The columns the list can be sorted by.
enum class SortKey { Name, Length, Size, Type };

// Enabled states of the commands that depend on the list.
struct CommandStates {
  bool convert = false;     // btnconvert and the "Convert to" items
  bool rowCommands = false; // delete, play, property, up, down, cut, split
  bool transport = false;   // pause and stop
};

class FileList {
 public:
  FileList(const audio::Engine& engine, UserPort& port);
  ~FileList();

  void setObserver(FileListObserver* observer) { observer_ = observer; }
  void setCueExpander(CueExpander* expander) { cueExpander_ = expander; }
  // Called with each record as it is released, so that a view holding the row
  // (cut view, split editor) can let go of it.
  void setReleaseHandler(std::function<void(const TAudioItem*)> handler) { onRelease_ = std::move(handler); }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  const FileRow& row(int i) const { return rows_[static_cast<size_t>(i)]; }
  int checkedCount() const { return checkedCount_; }
  int focused() const { return focused_; }
  bool hasSelection() const;
  bool isInList(const std::string& path) const;

  // Adding, done before these return. Folders and many files are read on
  // every core (see ReadingPool); the rows come in the order of one by one.
  void addFile(const std::string& path);
  void addFolderFiles(const std::string& folder, bool recursive);
  void dropNames(const std::vector<std::string>& names);
  void addSources(std::vector<AddSource> sources);
  // What a drop of `names` adds: folders without a dot with their
  // sub-folders, files of the types a drop takes; the rest is ignored.
  static std::vector<AddSource> dropSources(const std::vector<std::string>& names);
  // Appends a finished row (cue tracks are built this way); checked, counted.
  void appendRow(FileRow row);

  // Adding in the background, for a window that must stay alive meanwhile:
  // startAdding queues the sources (after any still being added) and returns
  // at once; appendAdded, called from the list's thread (a timer), appends
  // the rows read so far, in order, in batches, for about `budget`. The rows
  // of cue sheets are built there too.
  void startAdding(std::vector<AddSource> sources);
  bool adding() const { return pool_ != nullptr; }
  // Rows (and other entries) appended; false once the adding has ended.
  bool appendAdded(std::chrono::milliseconds budget);
  // Files met so far by the adding under way (added or not).
  size_t addingCount() const;
  // Ends the adding; what was added stays.
  void stopAdding();

  // Files that exist but could not be added since the last clearRefusedFiles,
  // each once, in the order they were met. Adding stays silent in the window;
  // its callers decide what to tell.
  const std::vector<RefusedFile>& refusedFiles() const { return refused_; }
  void clearRefusedFiles() {
    refused_.clear();
    refusedPaths_.clear();
  }
  // Notes a file that could not be added (also used by the cue sheet reader
  // for the audio files its sheets name); an empty reason means it is not
  // audio the program reads.
  void refuse(const std::string& path, std::string reason);

  // Commands.
  void deleteSelected();
  void clear();
  void selectAll();
  void selectNone();
  void invertSelection();
  void moveUp();
  void moveDown();
  // Drag within the list: the focused row goes to `target`, the row under the
  // pointer, or to the end when `target` is -1 (no row under the pointer).
  void moveFocusedTo(int target);
  // Reorders the rows by a column, keeping the order of equal ones; the
  // conversion follows the new order, as it follows any order shown.
  void sortBy(SortKey key, bool descending);
  // A click in the list (also on a check box): recount the checks.
  void listClicked();

  // Changes made by the view.
  void setChecked(int row, bool checked);
  void setSelected(int row, bool selected);
  void setFocused(int row);

  int countChecked() const;
  CommandStates commandStates(bool playbackExists) const;

 private:
  void updateCheckedStatus();
  void moveRow(int from, int to);
  void forgetPath(const std::string& path);
  void takeEntry(ListEntry& entry, std::vector<FileRow>& batch);
  void appendBatch(std::vector<FileRow>& batch);
  void releaseRow(FileRow& row);

  const audio::Engine& engine_;
  UserPort& port_;
  FileListObserver* observer_ = nullptr;
  CueExpander* cueExpander_ = nullptr;
  std::function<void(const TAudioItem*)> onRelease_;
  // The folder a cue sheet being expanded was found in: its rows remember it.
  std::string addingFolder_;
  std::vector<FileRow> rows_;
  std::vector<RefusedFile> refused_;
  std::unordered_set<std::string> refusedPaths_;
  std::unordered_map<std::string, int> pathCounts_;  // for isInList without a walk
  int checkedCount_ = 0;
  int focused_ = -1;
  std::unique_ptr<ReadingPool> pool_;  // the adding under way in the background
  size_t addingMet_ = 0;
  bool appending_ = false;
};

}  // namespace sondrel::shell
