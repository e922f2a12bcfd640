/*
 * Runs the adding pipeline behind the list: the walker thread turns queued sources into numbered
 * path slots, workers claim slots by number and fill in their entries, and take hands entries out
 * only from the front run of read slots. All state sits under one mutex; workToDo_ wakes the
 * walker and the workers, entriesIn_ wakes a waiting taker, and the stopping flag is checked
 * before and after each piece of unlocked work.
 */
#include "shell/reading_pool.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "shell/extensions.h"

namespace fs = std::filesystem;

namespace sondrel::shell {
namespace {

constexpr int kBackgroundNice = 5;

}  // namespace

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the mask query fails, the hardware count is used instead, which may itself be 0, hence the
  // floor of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

ReadingPool::ReadingPool(const audio::Engine& engine, bool lookForCues, bool behindTheCaller, int threads)
    : engine_(engine), lookForCues_(lookForCues) {
  walker_ = std::thread([this] { walk(); });
  for (int i = 0; i < std::max(1, threads); ++i)
    workers_.emplace_back([this, behindTheCaller] { work(behindTheCaller); });
}

ReadingPool::~ReadingPool() {
  // Stopping first wakes every thread out of its wait; joining without it would block for good on
  // the walker's idle wait.
  stop();
  walker_.join();
  for (auto& t : workers_) t.join();
}

void ReadingPool::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  sources_.clear();
  workToDo_.notify_all();
  entriesIn_.notify_all();
}

void ReadingPool::add(std::vector<AddSource> sources) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  for (auto& s : sources) sources_.push_back(std::move(s));
  workToDo_.notify_all();
}

bool ReadingPool::done() const {
  std::lock_guard lock(mutex_);
  return stopping_ || (slots_.empty() && finishedLocked());
}

size_t ReadingPool::found() const {
  std::lock_guard lock(mutex_);
  return taken_ + slots_.size();
}

size_t ReadingPool::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

std::vector<ListEntry> ReadingPool::take(size_t max, bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) {
    // One wake-up for a batch, not one for every file read.
    wanted_ = std::max<size_t>(max, 1);
    entriesIn_.wait(lock, [this] { return stopping_ || readyRun_ >= wanted_ || finishedLocked(); });
    wanted_ = 0;
  }
  std::vector<ListEntry> entries;
  // Only the leading run of read slots is taken: with slots 0 and 1 read, 2 unread and 3 read, at
  // most two come out, and 3 waits for 2.
  while (!stopping_ && entries.size() < max && readyRun_ > 0) {
    entries.push_back(std::move(slots_.front().entry));
    entries.back().baseFolder = std::move(slots_.front().baseFolder);
    slots_.pop_front();
    ++taken_;
    --readyRun_;
  }
  return entries;
}

void ReadingPool::walk() {
  for (;;) {
    AddSource source;
    {
      std::unique_lock lock(mutex_);
      // Clearing walking_ and checking finishedLocked before waiting lets a taker waiting on the
      // last source wake even when that source yielded no files.
      walking_ = false;
      if (finishedLocked()) entriesIn_.notify_all();
      workToDo_.wait(lock, [this] { return stopping_ || !sources_.empty(); });
      if (stopping_) return;
      source = std::move(sources_.front());
      sources_.pop_front();
      walking_ = true;
    }
    if (!source.folder) {
      publish({source.path}, {});
      continue;
    }
    // visited is kept per source, so two sources naming the same folder each walk it.
    std::vector<std::string> visited;
    walkFolder(source.path, source.path, source.recursive, visited);
  }
}

void ReadingPool::walkFolder(const std::string& folder, const std::string& base, bool recursive,
                             std::vector<std::string>& visited) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
  std::error_code ec;
  // A folder reached twice (through a link loop) is walked once.
  const std::string real = fs::canonical(folder, ec).string();
  // directory_entry::is_directory follows links, so this canonical check is what ends a link loop;
  // a folder that cannot be resolved is skipped.
  if (ec || std::find(visited.begin(), visited.end(), real) != visited.end()) return;
  visited.push_back(real);

  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (fs::directory_iterator it(prefix, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it->is_directory(typeError)) folders.push_back(name);
    else if (IsSupportedFile(name)) files.push_back(name);
  }
  // Names in order, as a file manager lists them; the raw directory order of
  // Linux file systems is a hash order that means nothing to a person.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (auto& name : files) name = prefix + name;
  // A folder's files are published before its sub-folders are walked, which gives the depth-first
  // order the slots keep.
  publish(std::move(files), base);
  if (!recursive) return;
  for (const auto& name : folders) walkFolder(prefix + name, base, recursive, visited);
}

void ReadingPool::publish(std::vector<std::string> paths, const std::string& base) {
  if (paths.empty()) return;
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  for (auto& p : paths) slots_.push_back(Slot{std::move(p), base, false, {}});
  workToDo_.notify_all();
}

void ReadingPool::work(bool behindTheCaller) {
  // A nice value of this thread alone (Linux gives each thread its own).
  if (behindTheCaller) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
  for (;;) {
    size_t number = 0;
    std::string path;
    {
      std::unique_lock lock(mutex_);
      // Path numbers below taken_ + slots_.size() exist; once nextToRead_ reaches that sum, every
      // path found so far is claimed.
      workToDo_.wait(lock, [this] { return stopping_ || nextToRead_ < taken_ + slots_.size(); });
      if (stopping_) return;
      number = nextToRead_++;
      path = slots_[number - taken_].path;
    }
    ListEntry entry = readListEntry(engine_, path, lookForCues_);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // The slot is still there: entries are taken only once read, in order.
    Slot& slot = slots_[number - taken_];
    slot.entry = std::move(entry);
    slot.read = true;
    while (readyRun_ < slots_.size() && slots_[readyRun_].read) ++readyRun_;
    // The taker is woken only when its batch is complete or nothing more can come.
    if (wanted_ > 0 && (readyRun_ >= wanted_ || finishedLocked())) entriesIn_.notify_all();
  }
}

}  // namespace sondrel::shell
