// Times the peak scan of "Cut Audio" over a whole file into the columns of a
// bar, while this thread redraws the waveform from the half-filled peaks
// every 100 ms as the window does, and reports the longest redraw.
// Usage: bench_scan FILE [COLUMNS]
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "audio/engine.h"
#include "audio/stream.h"
#include "playback/peak_scan.h"
#include "shell/decoders.h"

using namespace sondrel;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window's drawing of both peak arrays over the bar's bitmap.
void drawWaveform(const playback::PeakScan& scan, QImage& bitmap) {
  bitmap.fill(Qt::black);
  QPainter p(&bitmap);
  const int mid = bitmap.height() / 2;
  for (int i = 0; i < std::min(scan.columns(), bitmap.width()); ++i) {
    p.setPen(QColor(0, 255, 0));
    p.drawLine(i, mid, i, mid - scan.UpperPeaks(i) * mid / playback::PeakScan::kFullScale);
    p.setPen(Qt::red);
    p.drawLine(i, mid + 2, i, mid + 2 + mid * scan.LowerPeaks(i) / playback::PeakScan::kFullScale);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_scan FILE [COLUMNS]\n");
    return 2;
  }
  const int columns = argc > 2 ? std::atoi(argv[2]) : 800;
  audio::Engine engine;
  shell::TAudioItem item;
  item.fileName = argv[1];
  const auto info =
      shell::readStreamInfo(engine, std::filesystem::path(item.fileName).extension().string(), item.fileName);
  if (!info) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  item.decoder = info->decoder;
  playback::PeakScan scan;
  std::atomic<bool> finished{false};
  QImage bitmap(columns, 30, QImage::Format_RGB32);
  const Clock::time_point start = Clock::now();
  auto stream = shell::openRowStream(engine, item, shell::OpenPurpose::PeakScan);
  if (!stream) return 1;
  scan.start(std::move(stream), 0, 0, columns, [&finished] { finished = true; });
  double longestRedraw = 0;
  int redraws = 0;
  while (!finished) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point drawn = Clock::now();
    drawWaveform(scan, bitmap);
    longestRedraw = std::max(longestRedraw, msSince(drawn));
    ++redraws;
  }
  const double scanMs = msSince(start);
  // Every column but the never-written first must hold a peak of the scan.
  int filled = 0;
  for (int i = 1; i < columns; ++i) filled += scan.UpperPeaks(i) > 0 ? 1 : 0;
  if (filled < columns * 9 / 10) {
    std::fprintf(stderr, "only %d of %d columns were filled\n", filled, columns);
    return 1;
  }
  std::printf("%.3f %.2f %d\n", scanMs / 1000.0, longestRedraw, redraws);
  return 0;
}
