// The batch with several files converting at once. Everything that names,
// counts or reports stays on the calling thread and happens in list order;
// the worker threads only turn a prepared row into its output file.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "convert/conversion_parts.h"
#include "convert/converter.h"
#include "shell/list_texts.h"

namespace sondrel::convert {
namespace {

// One row of the batch, prepared in list order before any file starts.
struct Job {
  int row = 0;
  shell::TAudioItem item;
  std::string caption;
  ConversionOptions options;
  std::string output;

  std::atomic<int> percent = 0;
  std::atomic<bool> started = false;
  // Written by the worker before `done` is set, read after it.
  std::optional<ConversionError> error;
  std::optional<Converter::WrittenOutput> written;
  bool skipped = false;
  bool done = false;  // under the batch's mutex
};

}  // namespace

void Converter::ConvertCheckedAtOnce(OutputFormat format, int jobCount) {
  // Names are decided in list order, each seeing the names before it as taken.
  std::vector<std::unique_ptr<Job>> jobs;
  // The meter's file of each job (the checked rows, as the meter has them).
  const auto meterFileOfRow = [this](int row) {
    return static_cast<size_t>(std::find(meterRows_.begin(), meterRows_.end(), row) - meterRows_.begin());
  };
  const auto meterFileOf = [&](const Job& job) { return meterFileOfRow(job.row); };
  std::optional<ConversionError> planEnd;
  for (int i = 0; i < list_.rowCount(); ++i) {
    const shell::FileRow& row = list_.row(i);
    if (!row.checked || !row.item) continue;
    try {
      // Each name is claimed as it is made, so no two files of the batch get
      // one name, and the track rule numbers on past the files before.
      PreparedRow prepared = prepareRow(row, format, static_cast<int>(jobs.size()));
      if (prepared.upToDate) {
        skipUpToDate();
        meter_.finish(meterFileOfRow(i));
        continue;
      }
      layout_ = prepared.options.layout;
      auto job = std::make_unique<Job>();
      job->row = i;
      job->item = *row.item;
      job->caption = row.caption;
      job->options = std::move(prepared.options);
      job->output = std::move(prepared.output);
      jobs.push_back(std::move(job));
    } catch (const ConversionError& e) {
      // A missing file ends the batch where a run in list order would reach
      // it: the rows before it are still converted.
      if (e.endsBatch()) {
        planEnd = e;
        break;
      }
      // A row that cannot be named (a file where its sub-folder should be)
      // fails in its turn, and the rows after it are converted.
      auto job = std::make_unique<Job>();
      job->row = i;
      job->item = *row.item;
      job->caption = row.caption;
      job->error = e;
      jobs.push_back(std::move(job));
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<size_t> nextJob = 0;
  std::atomic<bool> batchOver = false;
  const auto markDone = [&](Job& job) {
    {
      std::lock_guard lock(mutex);
      job.done = true;
    }
    changed.notify_all();
  };
  const auto work = [&] {
    // A worker and the encoder it starts (which inherits this) want
    // throughput, not to cut into each other at every page of the pipe
    // between them: as batch work they take turns by whole time slices, and
    // the thread of the windows stays first whenever it wakes.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    for (size_t k; (k = nextJob++) < jobs.size();) {
      Job& job = *jobs[k];
      if (job.error) {
        // It failed when it was named.
        markDone(job);
        continue;
      }
      if (cancelRequested_ || batchOver) {
        job.skipped = true;
        markDone(job);
        continue;
      }
      job.started = true;
      try {
        job.written =
            convertAudio(job.item, job.output, job.options, nullptr, [&job](int percent) { job.percent = percent; });
      } catch (const ConversionError& e) {
        job.error = e;
        if (e.endsBatch()) batchOver = true;
      } catch (const std::exception& e) {
        // Nothing may leave a worker thread: it would end the program.
        job.error = ConversionError(e.what());
      }
      markDone(job);
    }
  };

  if (!jobs.empty()) showFile(jobs.front()->item.fileName);
  {
    std::vector<std::jthread> workers;
    for (size_t n = std::min<size_t>(static_cast<size_t>(jobCount), jobs.size()); n > 0; --n) workers.emplace_back(work);

    // Results are taken in list order; the file bar follows the earliest
    // file still converting, the total bar every file's share.
    size_t taken = 0;
    while (taken < jobs.size()) {
      // The window's events first: a Cancel pressed now stops the files
      // before their first block.
      port_.processEvents();
      {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(20));
      }
      const size_t before = taken;
      for (;;) {
        {
          std::lock_guard lock(mutex);
          if (taken == jobs.size() || !jobs[taken]->done) break;
        }
        Job& job = *jobs[taken++];
        meter_.finish(meterFileOf(job));
        if (job.skipped) continue;
        if (job.error) {
          failed(*job.error);
          rowFailed(job.item);
          if (job.error->endsBatch()) port_.setStatus(0, job.error->what());
          continue;
        }
        progress_.setFileProgress(100);
        try {
          recordOutput(job.row, job.item, job.caption, *job.written, job.options.format, nullptr);
        } catch (const ConversionError& e) {
          failed(e);
          rowFailed(job.item);
        }
        job.written.reset();
      }
      // Every file that runs now has its share; the window names them all.
      for (size_t k = taken; k < jobs.size(); ++k)
        if (jobs[k]->started) meter_.progress(meterFileOf(*jobs[k]), jobs[k]->percent / 100.0);
      tellBatch(taken != before);
      if (taken < jobs.size()) {
        // Only the label: a window closed by Cancel stays closed.
        if (taken != before) progress_.setFileLabel("Convert File:" + shell::fileNameOf(jobs[taken]->item.fileName));
        int running = 0;
        for (size_t k = taken; k < jobs.size(); ++k) running += jobs[k]->percent;
        progress_.setFileProgress(jobs[taken]->percent);
        progress_.setTotalProgress(progressBase_ + running);
      }
    }
  }
  if (cancelRequested_) port_.setStatus(0, "User Cancel Converting");
  if (planEnd && !cancelRequested_ && !batchOver) {
    failed(*planEnd);
    port_.setStatus(0, planEnd->what());
  }
}

}  // namespace sondrel::convert
