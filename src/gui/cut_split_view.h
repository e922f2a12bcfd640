// "Cut Audio" and "Split Audio" in the main window: the cut view on the
// position bar (the peak scan drawn as a waveform, the selection made on it
// with the mouse) and the split editor with its markers on the bar. It also
// decides whether a conversion command converts the selection or the split
// instead of the checked rows.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "convert/output_format.h"
#include "playback/cut_selection.h"
#include "playback/peak_scan.h"
#include "playback/split_table.h"

class QWidget;

namespace sondrel::session {
class Session;
}
namespace sondrel::shell {
struct TAudioItem;
class UserPort;
}  // namespace sondrel::shell

namespace sondrel::gui {

class PositionBar;
class Tfrmsplit;

class CutSplitView : public QObject {
  Q_OBJECT
 public:
  // What the next conversion command converts instead of the checked rows.
  struct Prepared {
    enum Kind { Nothing, Cut, Split } kind = Nothing;
    // The held row's caption and what of it: "a4.wav, 4 tracks".
    std::string detail;
    // For the status bar: "Split prepared: a4.wav, 4 tracks".
    std::string statusText() const;
    // For the progress window's caption: "split of a4.wav, 4 tracks".
    std::string runText() const;
  };

  // `playSelected` plays the selected row as the Play button does.
  CutSplitView(session::Session& session, PositionBar& bar, shell::UserPort& port, QWidget* window,
               std::function<void()> playSelected);
  ~CutSplitView() override;

  // The commands for `row`, whose check box the window has ticked.
  void CutAudio1Click(int row);
  void SplitAudio1Click(int row);

  // The mouse on the bar. A press is taken (true) when the cut view is open
  // and it is the left button; otherwise the bar seeks.
  bool PBMouseDown(int x, Qt::MouseButton button);
  void PBMouseMove(int x);
  void PBMouseUp();
  void PBMouseLeave();

  // Draws under the play cursor: the waveform while the cut view is open and
  // the split markers while a split is prepared; black otherwise.
  void drawBackdrop(int playedPixel);
  // Playing another row closes the cut view and drops the split.
  void playerChanged();
  // "Pause" cancels a finished selection.
  void pauseClicked();
  // Converts the selection or the split when one is in force; false when the
  // checked rows are to be converted.
  bool convertInstead(convert::OutputFormat format);
  // "Convert to CUE" while a split is prepared: the sheet of the split,
  // beside the split row's file. False when no split is prepared.
  bool WriteSplitCueSheet();

  // The cut or split the next conversion command would convert; the cut's
  // finished selection comes first, as it does in convertInstead().
  Prepared prepared() const;
  // Drops what prepared() names: the cut's selection (the view stays open) or
  // the split (its editor closes); the next command converts the next thing.
  void clearPrepared();
  // Announces prepared() when it changed; also for a change of the setting
  // that decides between the selection and the rest of the row.
  void notePrepared();

  bool CutViewOpen() const { return cutViewOpen_; }
  bool SplitMarkersShown() const { return splitMarkersShown_; }
  const playback::CutSelection& selection() const { return selection_; }
  const playback::PeakScan& scan() const { return scan_; }
  Tfrmsplit* splitWindow() const { return frmsplit_; }

 signals:
  // prepared() changed: a selection finished or went, a split was prepared,
  // its stamps changed, or its row went.
  void preparedChanged();

 private:
  // The list releases a row's record: a view holding it lets go first.
  void rowReleased(const shell::TAudioItem* item);
  int rowOf(const shell::TAudioItem* item) const;
  void OpenCutView(int row);
  void closeCutView();
  void dropSplit();
  void drawtimerTimer();
  void scanFinished();
  void DrawWaveform(int playedPixel);
  void DrawSelection();
  void DrawOutside();
  void drawColumn(int i, const QColor& up, const QColor& down);
  void drawSelectionCursors();
  void DrawSplitMarkers();
  int64_t secondsAt(int x) const;

  session::Session& session_;
  PositionBar& bar_;
  shell::UserPort& port_;
  QWidget* window_;
  std::function<void()> playSelected_;
  playback::PeakScan scan_;
  playback::CutSelection selection_;
  playback::SplitTable splitTable_;
  Tfrmsplit* frmsplit_ = nullptr;
  QTimer drawtimer_;
  bool cutViewOpen_ = false;
  // The rows by their items, which stay put when rows move; never read
  // through, only compared with the rows' items.
  const shell::TAudioItem* cutItem_ = nullptr;
  const shell::TAudioItem* splitItem_ = nullptr;
  bool splitMarkersShown_ = false;
  int playedPixel_ = 0;
  std::string preparedText_;
};

}  // namespace sondrel::gui
