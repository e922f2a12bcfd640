// "Cut Audio" and "Split Audio" in the main window, offscreen: the scan and
// the waveform, a selection dragged on the bar and converted, the split
// editor's list and the markers on the bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "audio/capture_output.h"
#include "convert/converter.h"
#include "gui/audio_list_view.h"
#include "gui/cut_split_view.h"
#include "gui/main_window.h"
#include "gui/position_bar.h"
#include "gui/split_window.h"
#include "playback/player.h"
#include "settings/settings_model.h"
#include "support/test_support.h"

using namespace sondrel;
using playback::PlayState;
using sondrel::test::fixture;

namespace {

// QApplication keeps references to argc and argv, so they live at namespace scope for the whole
// run.
int argc = 1;
char arg0[] = "test_cut_split_window";
char* argv[] = {arg0, nullptr};

struct CutSplitWindowTest : ::testing::Test {
  // The environment is set before QApplication is built, so Qt and the settings see HOME and the
  // documents folder inside the temporary home rather than the real one.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    app = new QApplication(argc, argv);
  }
  // Static inline members are built at program start, so the temporary home already exists when
  // SetUpTestSuite reads its path.
  static inline test::TempDir home;
  static inline QApplication* app = nullptr;

  // Members are built in order: the window takes the session, so the session must come before it.
  session::Session session;
  audio::CaptureOutput device;
  gui::Tfrmmain w{session, {}};
  test::TempDir scratch;

  CutSplitWindowTest() {
    // Playback goes into `device`, so tests can play without a sound card.
    session.player().setOutputFactory(device.factory());
    w.show();
    QApplication::processEvents();
    session.settings().setCheck("cnorm", false);
  }
  // Playback is stopped before the window and session are destroyed.
  ~CutSplitWindowTest() override { session.player().StopPlayback(); }

  template <typename T>
  T* find(QObject* in, const char* name) {
    // A missing child is reported by name but still returned as null; the callers that dereference
    // it then crash after the report.
    T* found = in->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  gui::PositionBar* bar() { return find<gui::PositionBar>(&w, "PB"); }
  void select(int row) {
    auto* view = w.audioList();
    // Selecting through the model sends no click, so the window's click handler is called directly
    // afterwards.
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.audiolistClick();
  }
  void waitForScan() {
    QElapsedTimer clock;
    clock.start();
    // Polls in 20 ms slices for up to 20 s until the scan has stopped and the player plays; a
    // timeout returns silently, so the tests check the state afterwards.
    while ((w.cutSplitView()->scan().running() || session.player().state() != PlayState::Playing) &&
           clock.elapsed() < 20000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  void mouse(QEvent::Type type, int x, Qt::MouseButtons held) {
    const QPointF at(x, 10);
    // Moves carry no button of their own, only the buttons held; presses and releases name the
    // left button. y is fixed at 10 inside the bar.
    QMouseEvent event(type, at, bar()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(bar(), &event);
  }
};

TEST_F(CutSplitWindowTest, CutAudioTicksTheRowScansAndPlays) {
  session.fileList().addFile(test::writeToneWav(scratch.file("tone.wav"), 0.5, 10));
  // Unticked first, to show that Cut Audio ticks the row again.
  session.fileList().setChecked(0, false);
  select(0);
  find<QAction>(&w, "CutAudio1")->trigger();
  EXPECT_TRUE(session.fileList().row(0).checked);
  EXPECT_TRUE(w.cutSplitView()->CutViewOpen());
  waitForScan();
  EXPECT_FALSE(w.cutSplitView()->scan().running());
  EXPECT_EQ(session.player().state(), PlayState::Playing) << "the row plays once scanned";
  EXPECT_EQ(session.player().PlayIndex(), 0);
  // The row playing shows its name where the scan showed its progress.
  EXPECT_EQ(find<QLabel>(&w, "panel0")->text().toStdString(), "tone.wav");
  // The waveform: a tone at half scale fills half of each half of the bar.
  const QImage& bitmap = bar()->PeakBitmap();
  const int mid = bitmap.height() / 2;
  // Half scale of 16-bit audio: 0.5 × 32768 = 16384.
  EXPECT_EQ(w.cutSplitView()->scan().UpperPeaks(100), 16384);
  // A pixel just inside the half-height line above the middle is painted, while row 1 near the top
  // stays black.
  EXPECT_NE(bitmap.pixelColor(300, mid - mid / 2 + 1), QColor(Qt::black));
  EXPECT_EQ(bitmap.pixelColor(300, 1), QColor(Qt::black));
}

TEST_F(CutSplitWindowTest, CutAudioAgainReplacesARunningScanAndAnotherRowClosesTheView) {
  session.fileList().addFile(fixture("image612.flac"));
  session.fileList().addFile(test::writeToneWav(scratch.file("tone.wav"), 0.5, 3));
  select(0);
  find<QAction>(&w, "CutAudio1")->trigger();
  // The second trigger arrives while the first row may still be scanning.
  select(1);
  find<QAction>(&w, "CutAudio1")->trigger();
  waitForScan();
  EXPECT_EQ(session.player().PlayIndex(), 1);
  EXPECT_TRUE(w.cutSplitView()->CutViewOpen());
  EXPECT_EQ(w.cutSplitView()->scan().UpperPeaks(20), 16384) << "the bar holds the second row's peaks";
  select(0);
  // Playing another row must close the cut view and drop the scan's stream.
  w.btnplayClick();
  EXPECT_FALSE(w.cutSplitView()->CutViewOpen());
  EXPECT_FALSE(w.cutSplitView()->scan().hasStream());
}

TEST_F(CutSplitWindowTest, ADragOnTheBarThenConvertToWavConvertsTheSelection) {
  const std::string source = test::writeToneWav(scratch.file("tone.wav"), 0.5, 10);
  session.fileList().addFile(source);
  session.fileList().addFile(fixture("cbr.mp3"));  // checked, but not converted
  test::TempDir out;
  w.settings().setText("efolder", out.path().string() + "/");
  select(0);
  find<QAction>(&w, "cutaudio2")->trigger();
  waitForScan();
  // 10 s over a bar of more than 500 columns: 0.02 s a column.
  ASSERT_EQ(w.cutSplitView()->scan().BytesPerPixel(), 882 * 4);
  // Press at 200, drag left of it, then right; release.
  mouse(QEvent::MouseButtonPress, 200, Qt::LeftButton);
  EXPECT_EQ(session.player().state(), PlayState::Paused) << "a press pauses";
  mouse(QEvent::MouseMove, 120, Qt::LeftButton);
  mouse(QEvent::MouseMove, 300, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 300, Qt::NoButton);
  const auto& selection = w.cutSplitView()->selection();
  EXPECT_TRUE(selection.CutDone());
  // The start stays at the press point 200, although the drag first went left to 120; the release
  // at 300 sets the end.
  EXPECT_EQ(selection.CutStart(), 200);
  EXPECT_EQ(selection.CutEnd(), 300);
  find<QAction>(&w, "ConverttoWAVE2")->trigger();
  const std::string output = (out.path() / "tone.wav").string();
  ASSERT_TRUE(std::filesystem::exists(output));
  // Only the row being cut is converted.
  EXPECT_FALSE(std::filesystem::exists(out.path() / "cbr.wav"));
  const auto whole = test::ffmpegDecode(source, "s16le");
  const auto cut = test::ffmpegDecode(output, "s16le");
  // 882 frames of 4 bytes a column: 200 × 3528 = 705600 and 300 × 3528 = 1058400 bytes, a cut of
  // 352800 bytes, 2 s.
  const size_t from = 200 * 882 * 4, to = 300 * 882 * 4;
  ASSERT_EQ(cut.size(), to - from);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin() + static_cast<long>(from)));

  // A drag that leaves the bar finishes there; "Convert Invert Select Part"
  // converts everything but it.
  find<QDialog>(&w, "frmenc")->close();  // the main window takes the mouse again
  ASSERT_TRUE(w.isEnabled());
  mouse(QEvent::MouseButtonPress, 50, Qt::LeftButton);
  mouse(QEvent::MouseMove, 20, Qt::LeftButton);
  // Leaving the bar at -5 ends the drag with the last point inside the bar, 20, not the edge 0;
  // the move to 400 after it changes nothing.
  mouse(QEvent::MouseMove, -5, Qt::LeftButton);
  EXPECT_TRUE(selection.CutDone());
  EXPECT_FALSE(selection.dragging());
  mouse(QEvent::MouseMove, 400, Qt::LeftButton);
  EXPECT_EQ(selection.CutStart(), 20);
  EXPECT_EQ(selection.CutEnd(), 50);
  // List index 1 of this setting picks the inverted conversion named above; the output overwrites
  // the same tone.wav.
  w.settings().setList("cpartcom", 1);
  find<QAction>(&w, "ConverttoWAVE2")->trigger();
  const auto rest = test::ffmpegDecode(output, "s16le");
  // Columns 20 to 50 are bytes 70560 to 176400; only that 0.6 s is missing from the result.
  const size_t gapFrom = 20 * 882 * 4, gapTo = 50 * 882 * 4;
  ASSERT_EQ(rest.size(), whole.size() - (gapTo - gapFrom));
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<long>(gapFrom), whole.begin()));
  EXPECT_TRUE(
      std::equal(rest.begin() + static_cast<long>(gapFrom), rest.end(), whole.begin() + static_cast<long>(gapTo)));
}

TEST_F(CutSplitWindowTest, SplitAudioOpensTheEditorWhoseListFollowsAddDelAndEdit) {
  session.fileList().addFile(fixture("image612.flac"));
  select(0);
  find<QAction>(&w, "SplitAudio1")->trigger();
  auto* editor = find<gui::Tfrmsplit>(&w, "frmsplit");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowTitle(), "Split Editor");
  EXPECT_EQ(session.player().PlayIndex(), 0);
  auto* list = find<QListWidget>(editor, "splitlist");
  auto enter = [&](int h, int m, int s) {
    find<QSpinBox>(editor, "hedit")->setValue(h);
    find<QSpinBox>(editor, "medit")->setValue(m);
    find<QSpinBox>(editor, "sedit")->setValue(s);
  };
  auto texts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  };
  auto* btnadd = find<QPushButton>(editor, "btnadd");
  auto* btnedit = find<QPushButton>(editor, "btnedit");
  EXPECT_EQ(btnadd->text(), "Add time-stamp ");
  EXPECT_FALSE(btnedit->isEnabled());
  enter(0, 4, 10);
  QTest::mouseClick(btnadd, Qt::LeftButton);
  enter(0, 1, 40);
  QTest::mouseClick(btnadd, Qt::LeftButton);
  // Stamps entered as 4:10 then 1:40 come out sorted by time and numbered in that order.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Audio Track 1 Stamp:00:01:40", "Audio Track 2 Stamp:00:04:10"}));
  // Pick the first line, edit it to 00:05:00: the list is sorted again.
  list->setCurrentRow(0);
  // setCurrentRow sends no click, so the editor's click handler is reached by emitting the signal;
  // it loads the stamp into the boxes (minutes 1) and enables Edit.
  emit list->itemClicked(list->item(0));
  EXPECT_TRUE(btnedit->isEnabled());
  EXPECT_EQ(find<QSpinBox>(editor, "medit")->value(), 1);
  enter(0, 5, 0);
  QTest::mouseClick(btnedit, Qt::LeftButton);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Audio Track 1 Stamp:00:04:10", "Audio Track 2 Stamp:00:05:00"}));
  // After an edit, Edit is disabled again until another line is clicked.
  EXPECT_FALSE(btnedit->isEnabled());
  list->setCurrentRow(0);
  // Deleting removes the current row; the later stamp is renumbered as track 1.
  QTest::mouseClick(find<QPushButton>(editor, "btndel"), Qt::LeftButton);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Audio Track 1 Stamp:00:05:00"}));
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
}

TEST_F(CutSplitWindowTest, MarkersAreDrawnForTickedLinesOnly) {
  session.fileList().addFile(fixture("image612.flac"));
  select(0);
  find<QAction>(&w, "SplitAudio2")->trigger();
  auto* editor = find<gui::Tfrmsplit>(&w, "frmsplit");
  auto* list = find<QListWidget>(editor, "splitlist");
  for (int seconds : {100, 300}) {
    find<QSpinBox>(editor, "hedit")->setValue(0);
    find<QSpinBox>(editor, "medit")->setValue(seconds / 60);
    find<QSpinBox>(editor, "sedit")->setValue(seconds % 60);
    QTest::mouseClick(find<QPushButton>(editor, "btnadd"), Qt::LeftButton);
  }
  ASSERT_EQ(list->count(), 2);
  list->item(0)->setCheckState(Qt::Unchecked);
  // Opening the split editor leaves the row playing, which the bar's drawing needs.
  ASSERT_EQ(session.player().state(), PlayState::Playing);
  // The timer's handler is called directly, so the bar is redrawn now rather than on the next
  // tick.
  w.FFTTimerTimer();
  const playback::Player& player = session.player();
  const double secondsPerPixel = player.bytesToSeconds(player.BytesPerPixel());
  const QImage& bitmap = bar()->PeakBitmap();
  const int bottom = bitmap.height() - 1;
  const int at100 = static_cast<int>(100 / secondsPerPixel), at300 = static_cast<int>(300 / secondsPerPixel);
  // The markers are checked on the bitmap's bottom row, at the columns of 100 s and 300 s.
  EXPECT_EQ(bitmap.pixelColor(at100, bottom), QColor(Qt::black)) << "an unticked stamp has no marker";
  EXPECT_EQ(bitmap.pixelColor(at300, bottom), QColor(Qt::yellow));
  // Its number is 1, counted over the ticked lines: red beside the line, as
  // the bar shows it.
  const QImage shown = bar()->grab().toImage();
  bool red = false;
  // The label is searched in the ten columns starting two past the marker, over the bar's whole
  // height.
  for (int x = at300 + 2; x < at300 + 12; ++x)
    for (int y = 0; y < shown.height(); ++y) red = red || shown.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);
  // Ticked again, it is drawn again.
  list->item(0)->setCheckState(Qt::Checked);
  w.FFTTimerTimer();
  EXPECT_EQ(bitmap.pixelColor(at100, bottom), QColor(Qt::yellow));
}

// "Convert to CUE" while a split is prepared writes the split's sheet beside
// the source, for its ticked stamps, and converts nothing.
TEST_F(CutSplitWindowTest, ConvertToCueWritesTheSplitSheet) {
  const std::string source = scratch.file("live.flac");
  // A copy in the scratch folder, so the sheet is written there and not beside the fixture.
  std::filesystem::copy_file(fixture("image612.flac"), source);
  session.fileList().addFile(source);
  select(0);
  find<QAction>(&w, "SplitAudio2")->trigger();
  auto* editor = find<gui::Tfrmsplit>(&w, "frmsplit");
  for (int seconds : {100, 250}) {
    find<QSpinBox>(editor, "hedit")->setValue(0);
    find<QSpinBox>(editor, "medit")->setValue(seconds / 60);
    find<QSpinBox>(editor, "sedit")->setValue(seconds % 60);
    QTest::mouseClick(find<QPushButton>(editor, "btnadd"), Qt::LeftButton);
  }
  find<QAction>(&w, "ConverttoCUE1")->trigger();
  const std::string sheet = scratch.file("live.cue");
  ASSERT_TRUE(std::filesystem::exists(sheet));
  const auto points = test::run({"cuebreakpoints", sheet});
  // cuebreakpoints gives the ticked stamps, 100 s and 250 s, as minutes, seconds and frames.
  EXPECT_EQ(points.out, "1:40.00\n4:10.00\n") << points.err;
  EXPECT_TRUE(session.converter().outputs().empty());
}

}  // namespace
