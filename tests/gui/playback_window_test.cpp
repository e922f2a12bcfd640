// Playback in the main window, offscreen: Play, Pause and Stop with their
// enabled states and hints, the double click, the status panel, seeking by a
// press on the position bar, the tick that moves the spectrum and the play
// cursor, and the end of a row arriving on the window's thread.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "audio/capture_output.h"
#include "gui/audio_list_view.h"
#include "gui/main_window.h"
#include "gui/position_bar.h"
#include "gui/rendered_text.h"
#include "gui/spectrum_view.h"
#include "playback/player.h"
#include "settings/settings_model.h"
#include "support/test_support.h"

using namespace sondrel;
using sondrel::test::fixture;
using playback::PlayState;

namespace {

int argc = 1;
char arg0[] = "test_playback_window";
char* argv[] = {arg0, nullptr};

struct PlaybackWindowTest : ::testing::Test {
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    app = new QApplication(argc, argv);
  }
  static inline test::TempDir home;
  static inline QApplication* app = nullptr;

  session::Session session;
  audio::CaptureOutput device;
  gui::Tfrmmain w{session, {}};

  PlaybackWindowTest() {
    session.player().setOutputFactory(device.factory());
    w.show();
    QApplication::processEvents();
    session.settings().setCheck("cnorm", false);
  }
  ~PlaybackWindowTest() override { session.player().StopPlayback(); }

  template <typename T>
  T* find(const char* name) {
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QToolButton* button(const char* name) { return find<QToolButton>(name); }
  void add(const std::string& name) { session.fileList().addFile(fixture(name)); }
  void select(int row) {
    auto* view = w.audioList();
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.audiolistClick();  // as a click on the row does
  }
  void pump(int blocks) {
    for (int i = 0; i < blocks; ++i) device.pump(1024);
    QApplication::processEvents();
  }
};

TEST_F(PlaybackWindowTest, PlayPauseAndStopWithTheirStates) {
  add("s16_44100_2.wav");
  EXPECT_FALSE(button("btnpause")->isEnabled());
  EXPECT_FALSE(button("btnstop")->isEnabled());
  select(0);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  playback::Player& player = session.player();
  ASSERT_EQ(player.state(), PlayState::Playing);
  EXPECT_EQ(player.PlayIndex(), 0);
  EXPECT_TRUE(button("btnpause")->isEnabled());
  EXPECT_TRUE(button("btnstop")->isEnabled());
  EXPECT_EQ(find<QLabel>("panel0")->text().toStdString(), session.fileList().row(0).caption);

  QTest::mouseClick(button("btnpause"), Qt::LeftButton);
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_EQ(button("btnpause")->toolTip(), "Resume Playing");
  QTest::mouseClick(button("btnpause"), Qt::LeftButton);
  EXPECT_EQ(player.state(), PlayState::Playing);
  EXPECT_EQ(button("btnpause")->toolTip(), "Pasue Playing");

  QTest::mouseClick(button("btnstop"), Qt::LeftButton);
  EXPECT_FALSE(player.exists());
  EXPECT_FALSE(button("btnpause")->isEnabled());
  EXPECT_FALSE(button("btnstop")->isEnabled());
}

TEST_F(PlaybackWindowTest, PlayWithoutASelectedRowDoesNothing) {
  add("s16_44100_2.wav");
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  EXPECT_FALSE(session.player().exists());
}

TEST_F(PlaybackWindowTest, ADoubleClickPlaysTheRow) {
  add("s16_44100_2.wav");
  add("u8_8000_1.wav");
  auto* view = w.audioList();
  const QRect second = view->visualRect(view->model()->index(1, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(session.player().state(), PlayState::Playing);
  EXPECT_EQ(session.player().PlayIndex(), 1);
}

// The bar's width stands for the row: a press at x moves a playing row to
// x bytes-per-pixel; a paused one stays where it is.
TEST_F(PlaybackWindowTest, APressOnTheBarSeeksWhilePlaying) {
  add("sweep20.flac");
  select(0);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  playback::Player& player = session.player();
  auto* bar = find<gui::PositionBar>("PB");
  EXPECT_EQ(player.BytesPerPixel(), 20 * 44100 * 4 / bar->width());
  pump(2);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(100, 10));
  EXPECT_EQ(player.position(), 100 * player.BytesPerPixel() / 4 * 4);
  QTest::mouseClick(button("btnpause"), Qt::LeftButton);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(300, 10));
  EXPECT_EQ(player.cursorPixel(), 100);
}

// A tick draws the spectrum of what is heard and the white play cursor with
// its time; a click on the spectrum switches it to lines.
TEST_F(PlaybackWindowTest, TheTickMovesTheSpectrumAndTheCursor) {
  add("s16_44100_2.wav");
  select(0);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  pump(60);  // 1.4 s
  w.FFTTimerTimer();
  auto* spectrum = find<gui::TSpectrum>("PaintFrame");
  // 440 Hz falls in bin 10, 660 Hz in bin 15, each at 1/32 of full scale
  // once the channels are averaged.
  EXPECT_GT(spectrum->bands().bar(10), 10);
  EXPECT_GT(spectrum->bands().bar(15), 10);
  EXPECT_EQ(spectrum->bands().bar(60), 0);
  EXPECT_NE(spectrum->DrawBitmap().pixelColor(10 * 6 + 2, 42), spectrum->BackColor);
  auto* bar = find<gui::PositionBar>("PB");
  const int x = session.player().cursorPixel();
  EXPECT_GT(x, 0);
  EXPECT_EQ(bar->PeakBitmap().pixelColor(x, 29), QColor(Qt::white));
  EXPECT_EQ(bar->PeakBitmap().pixelColor(x + 1, 29), QColor(Qt::black));
  EXPECT_EQ(gui::PositionBar::timeText(1, true), "00:00:01");
  EXPECT_EQ(gui::PositionBar::timeText(3725, false), "02:05");
  QTest::mouseClick(spectrum, Qt::LeftButton);
  EXPECT_EQ(spectrum->bands().Mode, playback::SpectrumBands::LineMode);
}

// Play mode 2 on the last row: the end reaches the window's thread as a
// queued call, the first row plays and is the only one selected.
TEST_F(PlaybackWindowTest, TheEndOfTheLastRowPlaysTheFirst) {
  session.settings().setList("playmodecom", playback::kPlayNext);
  add("s16_44100_2.wav");
  add("u8_8000_1.wav");
  select(1);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  for (int i = 0; i < 10; ++i) device.pump(1024);  // past the end of the 1-second row
  EXPECT_EQ(session.player().PlayIndex(), 1);  // not before the window's loop runs
  QApplication::processEvents();
  EXPECT_EQ(session.player().PlayIndex(), 0);
  EXPECT_EQ(session.player().state(), PlayState::Playing);
  const auto rows = w.audioList()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), 0);
}

// Previous and Next play the rows before and after the one played, in the
// list's order, wrapping round at either end, each the only selected row.
TEST_F(PlaybackWindowTest, PreviousAndNextFollowTheList) {
  add("s16_44100_2.wav");
  add("u8_8000_1.wav");
  add("sweep20.flac");
  select(1);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  const auto playing = [this] { return session.player().PlayIndex(); };
  QTest::mouseClick(button("btnnext"), Qt::LeftButton);
  EXPECT_EQ(playing(), 2);
  QTest::mouseClick(button("btnnext"), Qt::LeftButton);
  EXPECT_EQ(playing(), 0);
  QTest::mouseClick(button("btnprev"), Qt::LeftButton);
  EXPECT_EQ(playing(), 2);
  QTest::mouseClick(button("btnprev"), Qt::LeftButton);
  EXPECT_EQ(playing(), 1);
  EXPECT_EQ(session.player().state(), PlayState::Playing);
  const auto rows = w.audioList()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), 1);
}

// Before anything plays the bar shows itself, at 00:00:00; Stop clears the
// spectrum; a skin change draws it again over the new tool bar.
TEST_F(PlaybackWindowTest, TheBarAndTheSpectrumAtRestAfterStopAndAfterASkinChange) {
  auto* bar = find<gui::PositionBar>("PB");
  const QImage idle = bar->grab().toImage();
  double brightest = 1;
  for (int y = 0; y < idle.height(); ++y)
    for (int x = 0; x < idle.width(); ++x)
      brightest = std::max(brightest, gui::test::contrastRatio(idle.pixelColor(x, y), Qt::black));
  EXPECT_GE(brightest, 4.5) << "the idle bar shows no readable time";

  add("s16_44100_2.wav");
  select(0);
  QTest::mouseClick(button("btnplay"), Qt::LeftButton);
  pump(60);
  w.FFTTimerTimer();
  auto* spectrum = find<gui::TSpectrum>("PaintFrame");
  const auto barPixels = [spectrum] {
    int n = 0;
    const QImage& frame = spectrum->DrawBitmap();
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) n += frame.pixelColor(x, y) == spectrum->BarColor;
    return n;
  };
  EXPECT_GT(barPixels(), 0);
  QTest::mouseClick(button("btnstop"), Qt::LeftButton);
  EXPECT_EQ(barPixels(), 0) << "the last frame stays after Stop";

  // The analyser stands on the tool bar's own colour, in each skin.
  for (const char* skin : {"beijing", "tv-b"}) {
    w.applySkin(skin, 0);
    QApplication::processEvents();
    const QColor toolBar = find<QWidget>("CoolBar1")->grab().toImage().pixelColor(2, 2);
    EXPECT_EQ(spectrum->DrawBitmap().pixelColor(60, 20), toolBar) << skin;
  }
}

// The times of a selection and the split markers' numbers are read on any
// waveform: each on a plate that stands out 4.5:1 from its colour, and the
// numbers clear of the play cursor's time, which runs along the top.
TEST_F(PlaybackWindowTest, TimesAndMarkerNumbersOnTheBarAreReadable) {
  auto* bar = find<gui::PositionBar>("PB");
  bar->setShowing(true);
  bar->PeakBitmap().fill(Qt::white);  // a selection, as the cut view fills it
  const QColor orange(255, 128, 0), pink(255, 128, 192);
  const QRect start = bar->DrawTimeCursor(0, orange, gui::PositionBar::SelectionStart, 100, 65);
  const QRect end = bar->DrawTimeCursor(0, pink, gui::PositionBar::SelectionEnd, 300, 125, 100);
  const QRect play = bar->DrawTimeCursor(0, Qt::white, gui::PositionBar::PlayCursor, 200, 95);
  const QRect marker = bar->DrawMarker(200, 1);
  EXPECT_FALSE(marker.intersects(play)) << "the marker's number is under the play cursor's time";
  const QImage shown = bar->grab().toImage();
  for (const auto& [rect, colour] : {std::pair{start, orange}, std::pair{end, pink}, std::pair{play, QColor(Qt::white)},
                                     std::pair{marker, QColor(Qt::red)}}) {
    // What the text stands on: the colour most of its rectangle has.
    std::map<QRgb, int> counts;
    bool drawn = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        ++counts[shown.pixel(x, y)];
        drawn = drawn || shown.pixelColor(x, y) == colour;
      }
    const auto ground = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_TRUE(drawn) << colour.name().toStdString() << " text is not drawn";
    EXPECT_GE(gui::test::contrastRatio(colour, QColor(ground->first)), 4.5) << colour.name().toStdString();
  }
}

}  // namespace
