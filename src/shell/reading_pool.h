// Reads the files being added to the list on every core: one thread walks the
// folders (each folder's files in name order, then its sub-folders, depth
// first, as the list has always added them) and a pool of threads, one per
// core this process may run on, reads each file's information. The entries
// are handed out in the order the paths were found, whichever thread finished
// them first, so the rows land exactly where adding one by one put them.
//
// The pool touches nothing of the list; the list takes the entries on its own
// thread. Stopping (or destroying) the pool ends the walk and the reading
// promptly; entries not yet taken are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "shell/list_entry.h"

namespace sondrel::shell {

// One thing to add: a file, or a folder with (or without) its sub-folders.
struct AddSource {
  std::string path;
  bool folder = false;
  bool recursive = true;
};

// The cores this process may run on (its CPU affinity), at least 1.
int usableCores();

class ReadingPool {
 public:
  // `behindTheCaller` lowers the readers' priority, so that a window adding
  // in the background stays the first to get a core.
  ReadingPool(const audio::Engine& engine, bool lookForCues, bool behindTheCaller = false,
              int threads = usableCores());
  ~ReadingPool();
  ReadingPool(const ReadingPool&) = delete;
  ReadingPool& operator=(const ReadingPool&) = delete;

  // Queues more to add after what is queued already.
  void add(std::vector<AddSource> sources);
  // The next entries in order, at most `max`, as many as are ready; with
  // `wait`, waits until `max` are ready, or fewer once nothing more is to come.
  std::vector<ListEntry> take(size_t max, bool wait);
  // Every source walked, every file read, every entry taken.
  bool done() const;
  // Paths found so far, and entries taken so far.
  size_t found() const;
  size_t taken() const;
  // Ends the walk and the reading; what was not taken is dropped.
  void stop();

 private:
  struct Slot {
    std::string path;
    std::string baseFolder;
    bool read = false;
    ListEntry entry;
  };

  void walk();
  void walkFolder(const std::string& folder, const std::string& base, bool recursive,
                  std::vector<std::string>& visited);
  void publish(std::vector<std::string> paths, const std::string& base);
  void work(bool behindTheCaller);

  const audio::Engine& engine_;
  const bool lookForCues_;
  bool finishedLocked() const { return sources_.empty() && !walking_ && readyRun_ == slots_.size(); }

  mutable std::mutex mutex_;
  std::condition_variable workToDo_;   // paths to read, sources to walk, or stopping
  std::condition_variable entriesIn_;  // the taker's wait is over
  size_t wanted_ = 0;                  // entries the waiting taker waits for
  std::deque<AddSource> sources_;
  bool walking_ = false;
  bool stopping_ = false;
  // Paths found and not yet taken; slots_[0] is path number taken_.
  std::deque<Slot> slots_;
  size_t taken_ = 0;
  size_t nextToRead_ = 0;  // path number
  size_t readyRun_ = 0;    // slots read, one after another from the first
  std::thread walker_;
  std::vector<std::thread> workers_;
};

}  // namespace sondrel::shell
