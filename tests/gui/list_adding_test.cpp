// A library dropped on the window: its rows arrive in batches, in the order
// of one by one, with a count in the status bar, while the window's event
// loop never waits long; Esc stops the adding and keeps what came; a click on
// a column header sorts the rows the conversion then follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "gui/audio_list_view.h"
#include "gui/main_window.h"
#include "support/test_support.h"

using namespace sondrel;
using sondrel::test::fixture;
namespace fs = std::filesystem;

namespace {

int argc = 1;
char arg0[] = "test_list_adding";
char* argv[] = {arg0, nullptr};

// The window's event loop must come round at least this often while a
// library is added. Generous for a loaded test machine; the benchmark
// (bench/list_bench.sh) holds the real goal of 100 ms.
constexpr qint64 kLongestStallMs = 400;

struct ListAddingTest : ::testing::Test {
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    app = new QApplication(argc, argv);
    makeLibrary();
  }
  static inline test::TempDir home;
  static inline test::TempDir library;
  static inline std::vector<std::string> expectedCaptions;
  static inline QApplication* app = nullptr;

  // 20,000 files in 20 folders, four kinds, as hard links of small fixtures:
  // each is a path of its own, and making them costs next to nothing.
  static void makeLibrary() {
    const char* kinds[] = {"short.wav", "vorbis.ogg", "cbr.mp3", "lossless.flac"};
    for (int folder = 0; folder < 20; ++folder) {
      const fs::path dir = library.path() / ("disc" + std::to_string(100 + folder));
      fs::create_directories(dir);
      std::vector<std::string> names;
      for (int i = 0; i < 1000; ++i) {
        const std::string kind = kinds[i % 4];
        const std::string name = "track" + std::to_string(1000 + i) + kind.substr(kind.find('.'));
        fs::create_hard_link(fixture(kind), dir / name);
        names.push_back(name);
      }
      std::sort(names.begin(), names.end());
      expectedCaptions.insert(expectedCaptions.end(), names.begin(), names.end());
    }
  }

  QString panel(gui::Tfrmmain& w, int i) {
    return w.findChild<QLabel*>(QString("panel%1").arg(i))->text();
  }

  static void drop(gui::Tfrmmain& w, const fs::path& folder) {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    QWidget* target = w.audioList()->viewport();
    // As the desktop delivers a drop: the drag enters, then lets go.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    delete mime;
  }

  std::vector<std::string> captions(gui::Tfrmmain& w) {
    std::vector<std::string> c;
    for (int i = 0; i < w.fileList().rowCount(); ++i) c.push_back(w.fileList().row(i).caption);
    return c;
  }
};

TEST_F(ListAddingTest, ALibraryArrivesInBatchesWhileTheWindowGoesOn) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  QApplication::processEvents();

  // A tick that measures how long the event loop was away.
  QElapsedTimer sinceTick;
  qint64 longestStall = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestStall = std::max(longestStall, sinceTick.restart());
  });
  std::vector<int> rowsSeen;
  bool countShown = false;
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  tick.start();
  drop(w, library.path());
  EXPECT_TRUE(w.isAdding());
  // The window's own event loop, watched now and then: a loop spinning here
  // would take a core from the reading.
  QEventLoop loop;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (rowsSeen.empty() || rowsSeen.back() != w.fileList().rowCount()) rowsSeen.push_back(w.fileList().rowCount());
    countShown = countShown || panel(w, 0).startsWith("Adding... ");
    if (!w.isAdding() || clock.elapsed() > 120000) loop.quit();
  });
  watch.start();
  loop.exec();
  tick.stop();
  ASSERT_FALSE(w.isAdding()) << "20,000 files still not added after two minutes";
  std::printf("20,000 files added in %lld ms, longest stall of the event loop %lld ms, %zu batches\n",
              static_cast<long long>(clock.elapsed()), static_cast<long long>(longestStall), rowsSeen.size());
  EXPECT_LT(longestStall, kLongestStallMs);
  EXPECT_GT(rowsSeen.size(), 3u) << "the rows did not arrive in batches";
  EXPECT_TRUE(countShown);
  EXPECT_EQ(panel(w, 0), "Welcome to use Sondrel");
  EXPECT_EQ(panel(w, 1), "Total selected:20000");
  EXPECT_EQ(captions(w), expectedCaptions);
  EXPECT_TRUE(w.fileList().refusedFiles().empty());
}

TEST_F(ListAddingTest, EscStopsTheAddingAndKeepsWhatCame) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  drop(w, library.path());
  QElapsedTimer clock;
  clock.start();
  while (w.fileList().rowCount() == 0 && clock.elapsed() < 30000) QApplication::processEvents();
  ASSERT_GT(w.fileList().rowCount(), 0);
  QTest::keyClick(w.audioList(), Qt::Key_Escape);
  EXPECT_FALSE(w.isAdding());
  const int kept = w.fileList().rowCount();
  QTest::qWait(200);
  EXPECT_EQ(w.fileList().rowCount(), kept) << "rows still arrive after Esc";
  EXPECT_LT(kept, static_cast<int>(expectedCaptions.size()));
  const std::vector<std::string> prefix(expectedCaptions.begin(), expectedCaptions.begin() + kept);
  EXPECT_EQ(captions(w), prefix);
  EXPECT_EQ(panel(w, 0), "Welcome to use Sondrel");
  EXPECT_EQ(panel(w, 1), "Total selected:" + QString::number(kept));
}

// `sondrel ~/Music/Album` adds the folder as Add Folder does, in the
// background, beside the files named with it.
TEST_F(ListAddingTest, AFolderOnTheCommandLineIsAddedWithItsSubFolders) {
  session::Session session;
  gui::Tfrmmain w(session, {QString::fromStdString(fixture("lossless.flac")),
                            QString::fromStdString(library.path().string())});
  w.show();
  QTRY_VERIFY_WITH_TIMEOUT(!w.isAdding(), 60000);
  std::vector<std::string> want = {"lossless.flac"};
  want.insert(want.end(), expectedCaptions.begin(), expectedCaptions.end());
  EXPECT_EQ(captions(w), want);
}

TEST_F(ListAddingTest, AHeaderClickSortsTheRowsASecondClickTurnsThem) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  // 3 s, 20 s, 0.05 s, 0.05 s long; sizes all different.
  for (const char* name : {"lossless.flac", "sweep20.mp3", "short.wav", "short_vorbis.ogg"})
    w.fileList().addFile(fixture(name));
  QHeaderView* header = w.audioList()->header();
  const auto clickHeader = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  // The focused row stays the focused row wherever it goes.
  w.audioList()->setCurrentIndex(w.audioList()->model()->index(1, 0));
  clickHeader(1);
  EXPECT_EQ(captions(w), (std::vector<std::string>{"short.wav", "short_vorbis.ogg", "lossless.flac", "sweep20.mp3"}));
  EXPECT_EQ(w.fileList().focused(), 3);
  EXPECT_EQ(w.audioList()->currentIndex().row(), 3);
  clickHeader(1);
  EXPECT_EQ(captions(w), (std::vector<std::string>{"sweep20.mp3", "lossless.flac", "short.wav", "short_vorbis.ogg"}));
  clickHeader(0);
  EXPECT_EQ(captions(w), (std::vector<std::string>{"lossless.flac", "short.wav", "short_vorbis.ogg", "sweep20.mp3"}));
  clickHeader(3);
  EXPECT_EQ(captions(w), (std::vector<std::string>{"lossless.flac", "sweep20.mp3", "short_vorbis.ogg", "short.wav"}));
  clickHeader(3);
  EXPECT_EQ(captions(w), (std::vector<std::string>{"short.wav", "short_vorbis.ogg", "sweep20.mp3", "lossless.flac"}));
  // Item Up works on the order shown.
  w.audioList()->setCurrentIndex(w.audioList()->model()->index(2, 0));
  w.ItemUP1Click();
  EXPECT_EQ(captions(w), (std::vector<std::string>{"short.wav", "sweep20.mp3", "short_vorbis.ogg", "lossless.flac"}));
}

}  // namespace
