// The main window, offscreen: captions, menu states, status texts, and the
// files given on the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "gui/about_window.h"
#include "gui/audio_list_view.h"
#include "gui/side_band_menu.h"
#include "gui/skins.h"
#include "gui/main_window.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::shell;
using sondrel::test::fixture;

namespace {

int argc = 1;
char arg0[] = "test_main_window";
char* argv[] = {arg0, nullptr};

struct MainWindowTest : ::testing::Test {
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the user's real documents folder out of the test.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    app = new QApplication(argc, argv);
  }
  static inline test::TempDir home;
  static inline QApplication* app = nullptr;

  template <typename T>
  T* find(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString panel(gui::Tfrmmain& w, int i) { return find<QLabel>(w, QString("panel%1").arg(i).toUtf8().constData())->text(); }
};

TEST_F(MainWindowTest, StartsWithCaptionsMenusAndStatus) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  EXPECT_EQ(w.windowTitle(), "Sondrel");
  QStringList menus;
  for (QAction* a : w.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Action", "&Preference", "&Help"}));
  EXPECT_EQ(find<QToolButton>(w, "btnconvert")->text(), "Convert");
  EXPECT_EQ(find<QToolButton>(w, "btnoption")->text(), "Options");
  EXPECT_EQ(find<QAction>(w, "Converttomp32")->text(), "Convert to MP3");
  EXPECT_EQ(find<QAction>(w, "ItemUP1")->text(), "Item UP");
  EXPECT_EQ(panel(w, 0), "Welcome to use Sondrel");
  EXPECT_EQ(panel(w, 1), "Total Selected:0");
  // The first run's output folder is the music folder.
  EXPECT_EQ(panel(w, 2), "Output Folder:" + QStandardPaths::writableLocation(QStandardPaths::MusicLocation) + "/");
  // Nothing in the list: nothing to convert, no row to work on.
  EXPECT_FALSE(find<QToolButton>(w, "btnconvert")->isEnabled());
  EXPECT_FALSE(find<QAction>(w, "ConverttoCUE1")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(w, "btndel")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(w, "btnpause")->isEnabled());
  EXPECT_TRUE(find<QToolButton>(w, "btnadd")->isEnabled());
  auto* model = find<gui::AudioListView>(w, "audiolist")->model();
  ASSERT_EQ(model->columnCount(), 5);
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "File Information");
  // The skin named in no settings file is "darkglass".
  EXPECT_TRUE(qApp->styleSheet().contains("\"darkglass\""));
}

TEST_F(MainWindowTest, AddsCommandLineFilesAtFirstShowing) {
  session::Session session;
  gui::Tfrmmain w(session, {QString::fromStdString(fixture("lossless.flac")), QString::fromStdString(fixture("tune.mod")),
                      QString::fromStdString(fixture("cbr.mp3")), "/no/such/song.flac"});
  EXPECT_EQ(w.fileList().rowCount(), 0);
  w.show();
  // Modules are not among the command line's types.
  ASSERT_EQ(w.fileList().rowCount(), 2);
  EXPECT_EQ(w.fileList().row(0).caption, "lossless.flac");
  EXPECT_EQ(w.fileList().row(1).caption, "cbr.mp3");
  EXPECT_EQ(panel(w, 1), "Total selected:2");
  // The commands follow the rows added from the command line at once.
  EXPECT_TRUE(find<QToolButton>(w, "btnconvert")->isEnabled());
  EXPECT_TRUE(find<QAction>(w, "Converttomp32")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(w, "btndel")->isEnabled());
  // Showing again adds nothing more.
  w.hide();
  w.show();
  EXPECT_EQ(w.fileList().rowCount(), 2);
  // What was not added is said, not dropped: the module (not a type the
  // command line takes) and the path that does not exist.
  auto* refused = find<QToolButton>(w, "btnrefused");
  EXPECT_TRUE(refused->isVisible());
  EXPECT_EQ(refused->text(), "2 files could not be added");
  EXPECT_TRUE(refused->toolTip().contains("/no/such/song.flac: no such file")) << refused->toolTip().toStdString();
  EXPECT_TRUE(refused->toolTip().contains("tune.mod")) << refused->toolTip().toStdString();

  // Select None from the menu: nothing to convert, no row to work on.
  find<QAction>(w, "SelectNone1")->trigger();
  EXPECT_EQ(panel(w, 1), "Total selected:0");
  EXPECT_FALSE(find<QToolButton>(w, "btnconvert")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(w, "btnplay")->isEnabled());

  // Select All from the menu: every row command at once.
  find<QAction>(w, "SelectAll1")->trigger();
  for (const char* name : {"btnconvert", "btndel", "btnplay", "btnprop"})
    EXPECT_TRUE(find<QToolButton>(w, name)->isEnabled()) << name;
  EXPECT_TRUE(find<QAction>(w, "DeleteFile1")->isEnabled());

  // A click on empty list space clears the selection and the row commands.
  auto* list = find<gui::AudioListView>(w, "audiolist");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
  EXPECT_FALSE(find<QToolButton>(w, "btndel")->isEnabled());
  EXPECT_FALSE(find<QAction>(w, "DeleteFile1")->isEnabled());
  EXPECT_TRUE(find<QToolButton>(w, "btnconvert")->isEnabled());  // the rows stay ticked

  // Select all, then Delete from the keyboard removes every row.
  find<QAction>(w, "SelectAll1")->trigger();
  EXPECT_TRUE(find<QToolButton>(w, "btndel")->isEnabled());
  w.activateWindow();
  QTest::keyClick(find<gui::AudioListView>(w, "audiolist"), Qt::Key_Delete);
  EXPECT_EQ(w.fileList().rowCount(), 0);
  EXPECT_EQ(panel(w, 1), "Total selected:0");
  EXPECT_FALSE(find<QToolButton>(w, "btndel")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(w, "btnconvert")->isEnabled());
}

// A long name shows whole in its tooltip, with the folder; the name column
// takes what the window gains, the others keep their widths.
TEST_F(MainWindowTest, LongNamesShowWholeAndTheNameColumnTakesTheRoom) {
  test::TempDir dir;
  const std::string name = "A song whose name runs on far beyond what its column shows - live at the hall (2019).flac";
  std::filesystem::copy_file(fixture("lossless.flac"), dir.file(name));
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  w.fileList().addFile(dir.file(name));
  auto* list = find<gui::AudioListView>(w, "audiolist");
  const QModelIndex cell = list->model()->index(0, 0);
  EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(), dir.file(name));
  EXPECT_EQ(list->model()->index(0, 4).data(Qt::ToolTipRole), list->model()->index(0, 4).data(Qt::DisplayRole));
  w.resize(800, 500);
  QApplication::processEvents();
  const int nameWidth = list->header()->sectionSize(0), infoWidth = list->header()->sectionSize(4);
  const int windowWidth = w.width();
  w.resize(1200, 500);
  QApplication::processEvents();
  ASSERT_GT(w.width(), windowWidth + 200);
  EXPECT_GE(list->header()->sectionSize(0), nameWidth + (w.width() - windowWidth) - 4);
  EXPECT_EQ(list->header()->sectionSize(4), infoWidth);
}

// The highest sample of the last `seconds` of a 44100 Hz stereo file, as
// FFmpeg decodes it (1.0 is full scale).
double peakOfTheEnd(const std::string& path, double seconds) {
  const std::vector<uint8_t> bytes = test::ffmpegDecode(path, "f32le");
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const auto tail = std::min(samples.size(), static_cast<size_t>(seconds * 44100 * 2));
  double peak = 0;
  for (auto i = samples.size() - tail; i < samples.size(); ++i) peak = std::max(peak, std::abs(double(samples[i])));
  return peak;
}

TEST_F(MainWindowTest, ConvertsCheckedRowsWithTheProgressWindow) {
  session::Session session;
  test::TempDir sources;
  const std::string quiet = test::writeToneWav(sources.file("quiet.wav"), 0.1, 6);
  gui::Tfrmmain w(session, {QString::fromStdString(fixture("lossless.flac")), QString::fromStdString(fixture("cbr.mp3")),
                            QString::fromStdString(quiet)});
  w.show();
  test::TempDir out;
  w.settings().setText("efolder", out.path().string() + "/");
  EXPECT_EQ(panel(w, 2).toStdString(), "Output Folder:" + out.path().string() + "/");
  w.settings().setCheck("clowpass", true);
  w.settings().setSlider("bargain", -30);
  w.audiolistClick();  // the commands are enabled at the next refresh
  find<QAction>(w, "ConverttoWAVE2")->trigger();
  auto* progress = w.findChild<QDialog*>("frmenc");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle(), "Convert Audio Files to WAV Files");
  // "DSP Used:" shows what the conversion applied: the first-run normalizer,
  // the low pass and the gain (the equalizer is off).
  auto* dsp = progress->findChild<QListWidget*>("dsplistbox");
  ASSERT_NE(dsp, nullptr);
  QStringList ticked;
  for (int i = 0; i < dsp->count(); ++i)
    if (dsp->item(i)->checkState() == Qt::Checked) ticked << dsp->item(i)->text();
  EXPECT_EQ(ticked, (QStringList{"Low Pass", "Gain", "Normalize"}));
  EXPECT_TRUE(std::filesystem::exists(out.path() / "lossless.wav"));
  EXPECT_TRUE(std::filesystem::exists(out.path() / "cbr.wav"));
  // The ticks are what the conversion did: the quiet source's level rose
  // to the normalizer's 94 % once its gain had caught up.
  const double sourcePeak = peakOfTheEnd(quiet, 2);
  const double outputPeak = peakOfTheEnd((out.path() / "quiet.wav").string(), 2);
  EXPECT_NEAR(sourcePeak, 0.1, 0.002);
  EXPECT_NEAR(outputPeak, 0.94, 0.002) << "the source peaks at " << sourcePeak;
  EXPECT_FALSE(w.isEnabled());  // the main window waits while the progress window shows
  // Within a second the window reports completion and offers OK.
  QTest::qWait(1300);
  EXPECT_EQ(panel(w, 0), "Convert Completed");
  auto* ok = progress->findChild<QPushButton*>("btnok");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isEnabled());
  w.settings().setCheck("copen", false);
  ok->click();
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(w.isEnabled());
}

// Esc in the progress window: OK once completed, Cancel while converting;
// either way the main window comes back.
TEST_F(MainWindowTest, EscapeLeavesTheMainWindowUsable) {
  session::Session session;
  test::TempDir sources;
  const std::string longSource = test::writeToneWav(sources.file("long.wav"), 0.5, 120);
  gui::Tfrmmain w(session, {QString::fromStdString(fixture("lossless.flac"))});
  w.show();
  test::TempDir out;
  w.settings().setText("efolder", out.path().string() + "/");
  w.settings().setCheck("copen", false);
  ASSERT_TRUE(find<QAction>(w, "ConverttoWAVE2")->isEnabled()) << w.fileList().rowCount();
  find<QAction>(w, "ConverttoWAVE2")->trigger();
  auto* progress = w.findChild<QDialog*>("frmenc");
  ASSERT_NE(progress, nullptr);
  QTest::qWait(1300);
  EXPECT_EQ(panel(w, 0), "Convert Completed");
  QTest::keyClick(progress, Qt::Key_Escape);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(w.isEnabled());

  // While converting, Esc cancels: the rows are unticked and counted so.
  w.fileList().addFile(longSource);
  find<QAction>(w, "SelectAll1")->trigger();
  // Esc as soon as the window shows: a conversion this short may not last
  // longer than any fixed wait.
  QTimer escape;
  QObject::connect(&escape, &QTimer::timeout, progress, [&escape, progress] {
    if (!progress->isVisible()) return;
    escape.stop();
    QTest::keyClick(progress, Qt::Key_Escape);
  });
  escape.start(0);
  find<QAction>(w, "ConverttoWAVE2")->trigger();
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_EQ(panel(w, 0), "User Cancel Converting");
  EXPECT_EQ(panel(w, 1), "Total selected:0");
  EXPECT_FALSE(find<QToolButton>(w, "btnconvert")->isEnabled());
}

// Addresses the desktop cannot open are shown to the user.
TEST_F(MainWindowTest, AddressNothingOpensIsShown) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  // No program to hand addresses to.
  const QByteArray path = qgetenv("PATH");
  test::TempDir empty;
  qputenv("PATH", QByteArray::fromStdString(empty.path().string()));
  for (const char* item : {"WebSite1", "MailUs1", "ContentsandIndex1", "GotoOutPutFolder1"}) {
    QString shown;
    QTimer::singleShot(0, &w, [&shown] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->text();
        box->accept();
      }
    });
    find<QAction>(w, item)->trigger();
    EXPECT_FALSE(shown.isEmpty()) << item;
    if (std::string(item) == "WebSite1") EXPECT_TRUE(shown.contains("https://")) << shown.toStdString();
    if (std::string(item) == "MailUs1") EXPECT_TRUE(shown.contains("mailto:")) << shown.toStdString();
  }
  qputenv("PATH", path);
}

// At the smallest size every tool button and its caption is on the bar.
TEST_F(MainWindowTest, ToolBarKeepsEveryButtonAtTheSmallestSize) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  w.resize(480, 300);
  QTest::qWait(50);
  for (const char* name : {"btnconvert", "btnadd", "btndel", "btnprev", "btnplay", "btnpause", "btnstop", "btnnext", "btnprop", "btnoption",
                           "btnhelp"}) {
    auto* button = find<QToolButton>(w, name);
    EXPECT_TRUE(button->isVisible()) << name;
    const QRect inWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
    EXPECT_TRUE(w.rect().contains(inWindow)) << name;
    EXPECT_GE(button->width(), button->sizeHint().width()) << name;
  }
}

// The About box in every skin: each line whole, the formats line with all its
// formats, and the system it runs on.
TEST_F(MainWindowTest, AboutBoxShowsEveryLineWholeInEverySkin) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  for (int skin = 0; skin < 6; ++skin) {
    const QString name = gui::skinName(skin);
    w.applySkin(name, 0);
    gui::Tfrmabout about(&w, "https://sondrel.example/", "mailto:support@sondrel.example");
    about.show();
    QApplication::processEvents();
    QString all;
    for (QLabel* label : about.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      all += label->text() + "\n";
      const std::string where = name.toStdString() + ": \"" + label->text().toStdString() + "\"";
      EXPECT_FALSE(label->wordWrap()) << where;
      EXPECT_GE(label->width(), label->sizeHint().width()) << where;
      EXPECT_GE(label->height(), label->sizeHint().height()) << where;
      EXPECT_TRUE(about.rect().contains(QRect(label->mapTo(&about, QPoint(0, 0)), label->size()))) << where;
      // Plain lines, measured by the font itself.
      if (label->textFormat() != Qt::RichText)
        for (const QString& line : label->text().split('\n'))
          EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << where;
    }
    EXPECT_TRUE(all.contains(",OGG,")) << all.toStdString();
    EXPECT_TRUE(all.contains("WAV,MP3")) << all.toStdString();
    EXPECT_TRUE(all.contains("Linux")) << all.toStdString();
    EXPECT_FALSE(all.contains("Windows")) << all.toStdString();
    auto* ok = about.findChild<QPushButton*>("btnok");
    ASSERT_NE(ok, nullptr);
    EXPECT_GE(ok->width(), ok->sizeHint().width()) << name.toStdString();
  }
}

// The list's pop-up menu carries its "Sondrel" band along the left edge, in
// the skin's band colours; the items start beside it. Other menus have none.
TEST_F(MainWindowTest, ListMenuHasItsSideBand) {
  session::Session session;
  gui::Tfrmmain w(session, {QString::fromStdString(fixture("lossless.flac"))});
  w.show();
  auto* menu = qobject_cast<gui::SideBandMenu*>(w.findChild<QMenu*>("PopupMenu1"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->caption(), "Sondrel");
  // Opened as the user opens it: a right click in the list.
  auto* list = find<gui::AudioListView>(w, "audiolist");
  QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(30, 10), list->viewport()->mapToGlobal(QPoint(30, 10)));
  QApplication::sendEvent(list->viewport(), &press);
  QApplication::processEvents();
  ASSERT_TRUE(menu->isVisible());
  const int band = menu->bandWidth();
  // Room for a 32-pixel caption turned on its side.
  EXPECT_GE(band, 32);
  for (QAction* item : menu->actions()) EXPECT_GE(menu->actionGeometry(item).left(), band) << item->text().toStdString();
  EXPECT_GE(menu->width(), band + menu->actionGeometry(menu->actions().front()).width());
  // The band is painted in the skin's colour, with the caption on it.
  const QImage image = menu->grab().toImage();
  const QColor expected = menu->bandColour();
  int bandPixels = 0, captionPixels = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < band; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel == expected) ++bandPixels;
      else if (pixel == menu->bandTextColour()) ++captionPixels;
    }
  EXPECT_GT(bandPixels, band * image.height() / 2);
  EXPECT_GT(captionPixels, 50);
  // Every skin names its own band colours.
  for (int skin = 0; skin < 6; ++skin) {
    w.applySkin(gui::skinName(skin), 0);
    menu->ensurePolished();
    EXPECT_TRUE(qApp->styleSheet().contains("qproperty-bandColour: " + menu->bandColour().name()))
        << gui::skinName(skin).toStdString();
    EXPECT_GE(menu->actionGeometry(menu->actions().front()).left(), menu->bandWidth()) << skin;
  }
  menu->hide();
  EXPECT_EQ(qobject_cast<gui::SideBandMenu*>(w.findChild<QMenu*>("PopupMenu2")), nullptr);
}

}  // namespace
