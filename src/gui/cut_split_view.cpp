/*
 * Runs the two editing modes drawn on the position bar's peak image and decides what a conversion
 * converts. Opening the cut view starts a PeakScan of the row's stream on another thread. A 100 ms
 * timer repaints while the scan runs, and the scan's end arrives as a queued call. The mouse then
 * makes a CutSelection in bar pixels, turned into seconds through the scan's bytes per pixel. A
 * split resets the SplitTable to the row's length and shows the Tfrmsplit editor, whose changes
 * redraw numbered markers. Each mode holds its row by item address, cleared by the list's release
 * handler, and every change goes through notePrepared.
 */
#include "gui/cut_split_view.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/stream.h"
#include "convert/converter.h"
#include "convert/cue_sheet_writer.h"
#include "gui/position_bar.h"
#include "gui/split_window.h"
#include "playback/player.h"
#include "session/session.h"
#include "settings/settings_model.h"
#include "shell/decoders.h"
#include "shell/file_list.h"
#include "shell/user_port.h"

namespace sondrel::gui {
namespace {

const QColor kLime(0, 255, 0);
const QColor kNavy(0, 0, 128);
const QColor kOrange(255, 128, 0);
const QColor kPink(255, 128, 192);

// "01:04.5": minutes and seconds to a tenth, as fine as a drag on the bar.
std::string clockTenths(double seconds) {
  // Rounds to whole tenths before splitting, so carries come out right. 64.46 s gives 645 tenths:
  // 645/600 = 1 minute, 645/10 % 60 = 4 seconds, 645 % 10 = 5, giving "01:04.5". Negative input
  // shows as "00:00.0".
  const auto tenths = static_cast<int64_t>(std::llround(std::max(seconds, 0.0) * 10));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

}  // namespace

std::string CutSplitView::Prepared::statusText() const {
  switch (kind) {
    case Cut: return "Cut prepared: " + detail;
    case Split: return "Split prepared: " + detail;
    default: return {};
  }
}

std::string CutSplitView::Prepared::runText() const {
  switch (kind) {
    case Cut: return "cut of " + detail;
    case Split: return "split of " + detail;
    default: return {};
  }
}

CutSplitView::CutSplitView(session::Session& session, PositionBar& bar, shell::UserPort& port, QWidget* window,
                           std::function<void()> playSelected)
    : QObject(window),
      session_(session),
      bar_(bar),
      port_(port),
      window_(window),
      playSelected_(std::move(playSelected)) {
  drawtimer_.setInterval(100);
  connect(&drawtimer_, &QTimer::timeout, this, &CutSplitView::drawtimerTimer);
  // Registered here and cleared first thing in the destructor, before the scan is stopped.
  session_.fileList().setReleaseHandler([this](const shell::TAudioItem* item) { rowReleased(item); });
}

// The scan stops and its thread is waited for before its stream goes.
CutSplitView::~CutSplitView() {
  session_.fileList().setReleaseHandler(nullptr);
  scan_.stop();
}

void CutSplitView::rowReleased(const shell::TAudioItem* item) {
  // The held row's record is about to be freed; once it is, its address may
  // be a new row's, which must not be taken for the held one.
  if (item == cutItem_) {
    closeCutView();
    // The view is closed by now, so this only blanks the bitmap to black; the bar stays shown only
    // while a player exists.
    DrawWaveform(playedPixel_);
    bar_.setShowing(session_.player().exists());
    bar_.update();
  }
  if (item == splitItem_) dropSplit();
  // Runs on every release; it announces something only when the status text really changed.
  notePrepared();
}

CutSplitView::Prepared CutSplitView::prepared() const {
  Prepared p;
  const shell::FileList& list = session_.fileList();
  // The cut is checked before the split: a finished selection on a row still in the list wins, and
  // the split is reported only when there is none.
  if (const int row = rowOf(cutItem_); cutViewOpen_ && selection_.CutDone() && row >= 0) {
    p.kind = Prepared::Cut;
    p.detail = list.row(row).caption;
    // An empty stretch, or a scan without a stream, is still a prepared cut. convertInstead then
    // converts nothing but still keeps the checked rows from being converted.
    if (!selection_.hasStretch() || !scan_.hasStream()) {
      p.detail += ", nothing selected";
      return p;
    }
    const int64_t bpp = scan_.BytesPerPixel();
    const std::string stretch = clockTenths(scan_.bytesToSeconds(static_cast<int64_t>(selection_.CutStart()) * bpp)) +
                                " to " +
                                clockTenths(scan_.bytesToSeconds(static_cast<int64_t>(selection_.CutEnd()) * bpp));
    // A "cpartcom" value of 0 keeps the selected stretch, and any other value keeps the rest of
    // the row. This is the same test as the keep flag passed to ConvertPart.
    const bool keep = session_.settings().list("cpartcom") == 0;
    p.detail += keep ? ", " + stretch : ", all but " + stretch;
    return p;
  }
  if (const int row = rowOf(splitItem_); splitMarkersShown_ && row >= 0) {
    p.kind = Prepared::Split;
    // The ticked stamps are cut points, so n stamps make n+1 tracks: 3 stamps give "4 tracks", and
    // none gives "1 track".
    const size_t tracks = splitTable_.tickedStamps().size() + 1;
    p.detail = list.row(row).caption + ", " + std::to_string(tracks) + (tracks == 1 ? " track" : " tracks");
  }
  return p;
}

void CutSplitView::clearPrepared() {
  // For a cut only the selection goes and the waveform is redrawn without it; the cut view itself
  // stays open.
  switch (prepared().kind) {
    case Prepared::Cut:
      selection_.cancel();
      DrawWaveform(playedPixel_);
      bar_.update();
      break;
    case Prepared::Split: dropSplit(); break;
    case Prepared::Nothing: break;
  }
  notePrepared();
}

void CutSplitView::notePrepared() {
  // The text holds everything the status bar shows, the setting of the cut
  // action included, so an unchanged text means nothing to tell.
  std::string text = prepared().statusText();
  if (text == preparedText_) return;
  preparedText_ = std::move(text);
  emit preparedChanged();
}

int CutSplitView::rowOf(const shell::TAudioItem* item) const {
  // Searches by item address because rows move when dragged and their indices change. Returns -1
  // for a null item or a row no longer in the list.
  if (!item) return -1;
  const shell::FileList& list = session_.fileList();
  for (int i = 0; i < list.rowCount(); ++i)
    if (list.row(i).item.get() == item) return i;
  return -1;
}

bool CutSplitView::WriteSplitCueSheet() {
  const int row = rowOf(splitItem_);
  if (!splitMarkersShown_ || row < 0) return false;
  session_.converter().writeSplitSheet(row, splitTable_.tickedStamps());
  return true;
}

// --- Cut view ---

void CutSplitView::CutAudio1Click(int row) {
  // The new view starts with no played part; playedPixel_ is shared by the waveform, the outside
  // redraw and the split backdrop.
  playedPixel_ = 0;
  cutViewOpen_ = true;
  OpenCutView(row);
  drawtimer_.start();
}

void CutSplitView::OpenCutView(int row) {
  const shell::TAudioItem& item = *session_.fileList().row(row).item;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(item.fileName, ec)) {
    port_.showError("Not Find " + item.fileName);
    return;
  }
  playback::Player& player = session_.player();
  // Playback stops before the old scan and selection are dropped.
  if (player.exists()) player.StopPlayback();
  // A scan still running over the earlier row ends before its stream goes.
  scan_.stop();
  selection_.cancel();
  shell::TrackLimits limits;
  auto stream = shell::openRowStream(session_.engine(), item, shell::OpenPurpose::PeakScan, &limits);
  if (!stream) {
    port_.showError("Error creating stream!");
    return;
  }
  cutItem_ = &item;
  notePrepared();
  bar_.setShowing(true);
  // One column per bar pixel, at least one, so a bar not yet laid out (width 0) still gets a scan.
  scan_.start(std::move(stream), limits.start, limits.end, std::max(bar_.width(), 1), [this] {
    // The window's part of the end runs on its own thread.
    QMetaObject::invokeMethod(this, &CutSplitView::scanFinished, Qt::QueuedConnection);
  });
}

void CutSplitView::closeCutView() {
  scan_.stop();
  cutViewOpen_ = false;
  cutItem_ = nullptr;
  selection_.cancel();
  drawtimer_.stop();
  notePrepared();
}

void CutSplitView::drawtimerTimer() {
  DrawWaveform(playedPixel_);
  bar_.setShowing(true);
  // The percent is shown only while the scan still runs; the waveform is redrawn on every tick
  // from what the scan holds.
  if (scan_.running()) port_.setStatus(0, "Scan File's Peak " + std::to_string(scan_.percent()) + "% Please Wait");
}

void CutSplitView::scanFinished() {
  // A late queued call is ignored when a new scan is running or the view was closed after the
  // finish was queued.
  if (scan_.running() || !cutViewOpen_) return;
  port_.setStatus(0, "Welcome to use Sondrel");
  drawtimer_.stop();
  DrawWaveform(playedPixel_);
  bar_.update();
  // The selected row starts playing only once its peaks are in.
  if (playSelected_) playSelected_();
}

void CutSplitView::drawColumn(int i, const QColor& up, const QColor& down) {
  QImage& bitmap = bar_.PeakBitmap();
  // Peaks are scaled against kFullScale to half the bitmap height. With a height of 100 (mid 50),
  // a peak at half full scale draws 25 pixels up. The lower half starts two pixels under the
  // middle, and abs turns negative lower peaks into a length.
  const int mid = bitmap.height() / 2;
  QPainter p(&bitmap);
  const int upper =
      std::abs(static_cast<int>(static_cast<double>(scan_.UpperPeaks(i)) / playback::PeakScan::kFullScale * mid));
  const int lower =
      std::abs(static_cast<int>(static_cast<double>(mid) * scan_.LowerPeaks(i) / playback::PeakScan::kFullScale));
  p.setPen(up);
  p.drawLine(i, mid, i, mid - upper);
  p.setPen(down);
  p.drawLine(i, mid + 2, i, mid + 2 + lower);
}

void CutSplitView::DrawWaveform(int playedPixel) {
  QImage& bitmap = bar_.PeakBitmap();
  bitmap.fill(Qt::black);
  if (!cutViewOpen_) return;
  // Clamped to the bitmap width so that a scan made for a wider bar does not draw past the image.
  const int columns = std::min(scan_.columns(), bitmap.width());
  for (int i = 0; i < columns; ++i) {
    // Columns up to and including playedPixel are yellow on both halves; the rest are lime above
    // and red below.
    const bool played = i <= playedPixel;
    drawColumn(i, played ? Qt::yellow : kLime, played ? Qt::yellow : Qt::red);
  }
}

void CutSplitView::DrawSelection() {
  QImage& bitmap = bar_.PeakBitmap();
  {
    QPainter p(&bitmap);
    // The white band covers CutStart up to but not including CutEnd, yet the navy columns below
    // include CutEnd.
    p.fillRect(QRect(selection_.CutStart(), 0, selection_.CutEnd() - selection_.CutStart(), bitmap.height()),
               Qt::white);
  }
  for (int i = selection_.CutStart(); i <= selection_.CutEnd() && i < scan_.columns(); ++i) drawColumn(i, kNavy, kNavy);
}

void CutSplitView::DrawOutside() {
  QImage& bitmap = bar_.PeakBitmap();
  {
    QPainter p(&bitmap);
    // Only the outside is blanked and redrawn, so the selection just drawn stays. The loops
    // include CutStart and CutEnd, so both boundary columns end up in outside colours.
    p.fillRect(QRect(0, 0, selection_.CutStart(), bitmap.height()), Qt::black);
    p.fillRect(QRect(selection_.CutEnd(), 0, bitmap.width() - selection_.CutEnd(), bitmap.height()), Qt::black);
  }
  const auto outside = [this](int i) {
    const bool played = i <= playedPixel_;
    drawColumn(i, played ? Qt::yellow : kLime, played ? Qt::yellow : Qt::red);
  };
  for (int i = 0; i <= selection_.CutStart() && i < scan_.columns(); ++i) outside(i);
  for (int i = selection_.CutEnd(); i < std::min(scan_.columns(), bitmap.width()); ++i) outside(i);
}

int64_t CutSplitView::secondsAt(int x) const {
  // Pixel to bytes through BytesPerPixel, then to seconds, truncated to whole seconds for the
  // cursor label.
  return static_cast<int64_t>(scan_.bytesToSeconds(static_cast<int64_t>(x) * scan_.BytesPerPixel()));
}

void CutSplitView::drawSelectionCursors() {
  // The end cursor is drawn first and the start cursor second, so the start cursor lies on top.
  bar_.DrawTimeCursor(0, kPink, PositionBar::SelectionEnd, selection_.CutEnd(), secondsAt(selection_.CutEnd()),
                      selection_.CutStart());
  bar_.DrawTimeCursor(0, kOrange, PositionBar::SelectionStart, selection_.CutStart(), secondsAt(selection_.CutStart()));
}

bool CutSplitView::PBMouseDown(int x, Qt::MouseButton button) {
  if (!cutViewOpen_ || button != Qt::LeftButton) return false;
  playback::Player& player = session_.player();
  // A press during playback pauses first and takes the player's cursor pixel, so the yellow played
  // part ends where playback stopped.
  if (player.state() == playback::PlayState::Playing) {
    player.TogglePause();
    playedPixel_ = player.cursorPixel();
  }
  selection_.press(x);
  DrawWaveform(playedPixel_);
  bar_.DrawTimeCursor(0, kOrange, PositionBar::SelectionStart, x, secondsAt(x));
  bar_.update();
  notePrepared();
  // True tells the bar that the press was taken and it should not seek.
  return true;
}

void CutSplitView::PBMouseMove(int x) {
  if (!cutViewOpen_ || !selection_.dragging()) return;
  // Clamped to the bar's pixels, so a drag beyond either end stops at 0 or at width-1.
  selection_.move(std::clamp(x, 0, std::max(bar_.width() - 1, 0)));
  DrawSelection();
  DrawOutside();
  drawSelectionCursors();
  bar_.update();
}

void CutSplitView::PBMouseUp() {
  if (!cutViewOpen_ || !selection_.dragging()) return;
  drawSelectionCursors();
  bar_.update();
  selection_.release();
  notePrepared();
}

// Leaving the bar finishes a drag just as a release does.
void CutSplitView::PBMouseLeave() { PBMouseUp(); }

void CutSplitView::pauseClicked() {
  // The press on the bar pauses too, but before its selection starts.
  if (session_.player().state() == playback::PlayState::Paused) selection_.cancel();
  notePrepared();
}

// --- Split ---

void CutSplitView::SplitAudio1Click(int row) {
  // Plays the row first, since DrawSplitMarkers places the markers from the player's bytes per
  // pixel.
  if (playSelected_) playSelected_();
  const shell::TAudioItem& item = *session_.fileList().row(row).item;
  splitItem_ = &item;
  // A cue track's stamps count from the track's start and stay within it.
  splitTable_.reset(item.rowKind == shell::RowKind::CueTrack ? static_cast<double>(item.trackLength) : item.duration);
  splitMarkersShown_ = true;
  // The editor is made once, parented to the window, and reused. Its change handler skips the
  // redraw while playing but always re-announces prepared().
  if (!frmsplit_) {
    frmsplit_ = new Tfrmsplit(splitTable_, window_);
    frmsplit_->setChangedHandler([this] {
      if (session_.player().state() != playback::PlayState::Playing) drawBackdrop(playedPixel_);
      notePrepared();
    });
  }
  notePrepared();
  frmsplit_->show();
  frmsplit_->raise();
}

void CutSplitView::dropSplit() {
  splitItem_ = nullptr;
  splitMarkersShown_ = false;
  splitTable_.reset(0);
  // The editor only closes when it is shown; it is kept for the next split.
  if (frmsplit_ && frmsplit_->isVisible()) frmsplit_->close();
  notePrepared();
}

void CutSplitView::DrawSplitMarkers() {
  const playback::Player& player = session_.player();
  const double secondsPerPixel = player.bytesToSeconds(player.BytesPerPixel());
  // Guards the division below; with no positive scale there is no place for a marker.
  if (secondsPerPixel <= 0) return;
  QPainter p(&bar_.PeakBitmap());
  QFont font = p.font();
  font.setBold(true);
  p.setFont(font);
  int n = 0;
  for (int s : splitTable_.tickedStamps()) {
    ++n;
    // Stamps are seconds from the row's start: 90 s at 0.5 s per pixel lands at x 180. The labels
    // count from 1 in the order of tickedStamps.
    const int x = static_cast<int>(s / secondsPerPixel);
    p.setPen(Qt::yellow);
    p.drawLine(x, 0, x, bar_.PeakBitmap().height() - 1);
    p.setPen(Qt::red);
    p.drawText(QPoint(x + 2, p.fontMetrics().ascent()), QString::number(n));
  }
}

// --- Shared ---

void CutSplitView::drawBackdrop(int playedPixel) {
  // Stored so that later redraws (selection drags, split edits) use the same played part.
  playedPixel_ = playedPixel;
  DrawWaveform(playedPixel);
  if (splitMarkersShown_) DrawSplitMarkers();
}

void CutSplitView::playerChanged() {
  const playback::Player& player = session_.player();
  // A stop keeps both modes; only a player on another row, or on no row, drops them.
  if (player.state() == playback::PlayState::Stopped) return;
  const int row = player.PlayIndex();
  const shell::FileList& list = session_.fileList();
  // An out-of-range play index counts as no row, which differs from any held item.
  const shell::TAudioItem* playing = row >= 0 && row < list.rowCount() ? list.row(row).item.get() : nullptr;
  if (cutViewOpen_ && playing != cutItem_) closeCutView();
  if (splitMarkersShown_ && playing != splitItem_) dropSplit();
}

bool CutSplitView::convertInstead(convert::OutputFormat format) {
  convert::Converter& converter = session_.converter();
  if (const int row = rowOf(cutItem_); cutViewOpen_ && selection_.CutDone() && row >= 0) {
    // A finished but empty selection returns true without converting, so the checked rows are not
    // converted instead.
    if (selection_.hasStretch() && scan_.hasStream()) {
      const int64_t bpp = scan_.BytesPerPixel();
      const double start = scan_.bytesToSeconds(static_cast<int64_t>(selection_.CutStart()) * bpp);
      const double end = scan_.bytesToSeconds(static_cast<int64_t>(selection_.CutEnd()) * bpp);
      converter.ConvertPart(row, start, end, session_.settings().list("cpartcom") == 0, format);
    }
    return true;
  }
  if (splitMarkersShown_) {
    const int row = rowOf(splitItem_);
    // The split's row has gone, so the checked rows are converted.
    if (row < 0) return false;
    // The editor closes before the conversion starts.
    if (frmsplit_ && frmsplit_->isVisible()) frmsplit_->close();
    converter.ConvertSplit(row, splitTable_.tickedStamps(), format);
    return true;
  }
  return false;
}

}  // namespace sondrel::gui
