// The desktop window adding a whole library (offscreen): how long until every
// row is shown, the longest time its event loop was away meanwhile, the peak
// memory, and then the list commands on all those rows.
// Usage: bench_list_window FOLDER   (prints "name value" lines)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelection>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

#include "gui/audio_list_view.h"
#include "gui/main_window.h"

using namespace sondrel;

namespace {

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <class F>
double millis(F&& work) {
  QElapsedTimer clock;
  clock.start();
  work();
  QApplication::processEvents();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_list_window FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  session::Session session;
  gui::Tfrmmain window(session, {});
  window.show();
  QApplication::processEvents();

  QElapsedTimer sinceTick;
  qint64 longestStall = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  tick.start();
  window.addInBackground({shell::AddSource{argv[1], true, true}});
  // The window's own event loop runs, as it would for a person: no spinning
  // here takes a core from the reading.
  QEventLoop loop;
  QTimer done;
  done.setInterval(10);
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (!window.isAdding()) loop.quit();
  });
  done.start();
  loop.exec();
  const double shown = static_cast<double>(clock.elapsed()) / 1000.0;
  tick.stop();
  const int rows = window.fileList().rowCount();
  std::printf("rows %d\nshown_seconds %.3f\nlongest_stall_ms %lld\npeak_mb %.1f\n", rows, shown,
              static_cast<long long>(longestStall), peakMegabytes());

  gui::AudioListView* view = window.audioList();
  QScrollBar* bar = view->verticalScrollBar();
  std::printf("scroll_page_ms %.2f\n", millis([&] {
                for (int i = 0; i < 50; ++i) {
                  bar->setValue(bar->maximum() * i / 50);
                  view->viewport()->repaint();
                }
              }) / 50);
  std::printf("select_all_ms %.1f\n", millis([&] { window.SelectAll1Click(); }));
  std::printf("invert_ms %.1f\n", millis([&] { window.InvertSelection1Click(); }));
  std::printf("checked_count_ms %.1f\n", millis([&] { window.audiolistClick(); }));
  QItemSelection every10th;
  for (int i = 0; i < rows; i += 10)
    every10th.append(QItemSelectionRange(view->model()->index(i, 0), view->model()->index(i, 4)));
  std::printf("select_10000_ms %.1f\n", millis([&] {
                view->selectionModel()->select(every10th, QItemSelectionModel::ClearAndSelect);
              }));
  std::printf("delete_10000_ms %.1f\n", millis([&] { window.btndelClick(); }));
  std::printf("rows_after_delete %d\n", window.fileList().rowCount());
  std::printf("sort_by_length_ms %.1f\n", millis([&] { window.sortByColumn(1); }));
  return 0;
}
