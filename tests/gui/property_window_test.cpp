// The property window: the General page from the row, the Tag page from the
// file's tags, Apply writing them back and Ok leaving the file alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <filesystem>

#include "formats/file_info.h"
#include "gui/audio_list_view.h"
#include "gui/main_window.h"
#include "gui/property_window.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

// QApplication keeps references to argc and argv, so they live at namespace scope for the whole
// run rather than in a stack frame that would end first.
int argc = 1;
char arg0[] = "test_property_window";
char* argv[] = {arg0, nullptr};

struct PropertyWindow : ::testing::Test {
  // Runs once before any test. The offscreen platform lets widgets be shown, clicked and grabbed
  // without a display, and HOME is pointed at a suite-wide temporary directory. Both are set
  // before the QApplication is made, because Qt reads the platform when the application is
  // constructed.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    app = new QApplication(argc, argv);
  }
  // Shared by every test in the suite, and declared inline so it already exists when
  // SetUpTestSuite reads its path.
  static inline TempDir home;
  static inline QApplication* app = nullptr;

  // Members are built in declaration order, and each needs the one before it. dir must exist
  // before session takes paths under it, and session must exist before the main window that is
  // given it. Each test gets a fresh directory, session and window.
  TempDir dir;
  session::Session session{{buildDir().string() + "/", dir.path().string() + "/qorv/", dir.path().string() + "/music/"}};
  gui::Tfrmmain window{session, {}};

  // Looks a child up by object name. When the child is missing, a failure naming it is recorded
  // but the test goes on, and the caller receives null.
  template <typename T>
  static T* find(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Copies the FLAC fixture to song.flac, overwriting any earlier copy. Title and genre are stored
  // as UTF-8 so non-Latin text survives, and an empty genre is passed through as it is.
  std::string taggedFlac(const std::string& title, const std::string& genre) {
    const std::string path = dir.file("song.flac");
    fs::copy_file(fixture("lossless.flac"), path, fs::copy_options::overwrite_existing);
    TagLib::FileRef file(path.c_str());
    file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    file.tag()->setGenre(TagLib::String(genre, TagLib::String::UTF8));
    EXPECT_TRUE(file.save());
    return path;
  }

  // Opens the file afresh, so the result is what is on disk rather than what the window holds.
  // to8Bit(true) gives UTF-8 for comparison with the literals.
  std::string titleOf(const std::string& path) {
    TagLib::FileRef file(path.c_str());
    return file.tag()->title().to8Bit(true);
  }

  // Adds the file and clicks its row, as a person would.
  void addAndSelect(const std::string& path) {
    // The window is shown first so the row has a real on-screen rectangle. The click always lands
    // on row 0, so the file must be the first entry in the list.
    window.show();
    window.fileList().addFile(path);
    QAbstractItemView* view = window.audioList();
    const QModelIndex first = view->model()->index(0, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
  }

  // Opens the window with the tool button; `inside` runs while it shows.
  void openProperty(const std::function<void(gui::Tfrmprop&)>& inside) {
    // The test relies on the tool button opening the window modally, so click() returns only after
    // the window closes. The zero-delay timer runs inside that nested loop: it checks the window
    // is up, runs `inside`, and closes the window with done(0) if `inside` left it open. A failed
    // ASSERT only leaves the lambda, so `shown` stays false and the check after click() fails too.
    bool shown = false;
    QTimer::singleShot(0, [&] {
      gui::Tfrmprop* prop = window.propertyWindow();
      ASSERT_TRUE(prop->isVisible());
      shown = true;
      inside(*prop);
      if (prop->isVisible()) prop->done(0);
    });
    find<QToolButton>(window, "btnprop")->click();
    EXPECT_TRUE(shown);
  }
};

// The Cyrillic title checks the UTF-8 round trip into the window. The title is then edited and
// sButton1 is pressed instead of Apply, so the file on disk must still hold the old title.
TEST_F(PropertyWindow, ShowsTheRowAndItsTagsAndOkWritesNothing) {
  const std::string path = taggedFlac("Ключ", "Rock");
  addAndSelect(path);
  openProperty([&](gui::Tfrmprop& prop) {
    EXPECT_EQ(prop.windowTitle(), "Property");
    EXPECT_EQ(find<QLabel>(prop, "lname")->text(), "song.flac");
    EXPECT_EQ(find<QLabel>(prop, "lpath")->text().toStdString(), dir.path().string() + "/");
    EXPECT_EQ(find<QLabel>(prop, "ltype")->text(), "FLAC");
    EXPECT_EQ(find<QLabel>(prop, "ltime")->text(), "00:00:03");
    // Only the prefix is compared; whatever follows "Ratio:" is left unchecked.
    EXPECT_TRUE(find<QLabel>(prop, "linfo")->text().startsWith("Sample:44100 Hz 16 Bit Stereo Ratio:"));
    EXPECT_EQ(find<QLineEdit>(prop, "etit")->text(), QString::fromUtf8("Ключ"));
    auto* genres = find<QComboBox>(prop, "gencom");
    EXPECT_EQ(genres->currentText(), "Rock");
    // genreIndex("") is 0, so item 0 is the empty entry. Rock, ID3v1 genre 17, therefore sits at
    // 18.
    EXPECT_EQ(genres->currentIndex(), 18) << "item n + 1 is genre n";
    EXPECT_TRUE(find<QWidget>(prop, "tagsheet")->isEnabled());
    EXPECT_EQ(prop.tagTarget(), formats::target::kFlacComments);
    find<QLineEdit>(prop, "etit")->setText("Changed but not applied");
    find<QPushButton>(prop, "sButton1")->click();
  });
  EXPECT_EQ(titleOf(path), "Ключ");
}

// The test starts from an empty genre, so a stored Jazz can only have come from Apply. Apply also
// closes the window, so openProperty's done(0) is not reached.
TEST_F(PropertyWindow, ApplyWritesTheFields) {
  const std::string path = taggedFlac("Old", "");
  addAndSelect(path);
  openProperty([&](gui::Tfrmprop& prop) {
    find<QLineEdit>(prop, "etit")->setText(QString::fromUtf8("Новое"));
    find<QComboBox>(prop, "gencom")->setCurrentIndex(prop.genreIndex("Jazz"));
    find<QPushButton>(prop, "btnapp")->click();
    EXPECT_FALSE(prop.isVisible());
  });
  EXPECT_EQ(titleOf(path), "Новое");
  TagLib::FileRef file(path.c_str());
  EXPECT_EQ(file.tag()->genre().to8Bit(true), "Jazz");
}

// Apply on an MP3 with no tag, or with both ID3 tags: the title in any
// script goes whole into the ID3v2 tag, its Latin-1 form into the ID3v1 tag;
// a later Apply that changes only the artist keeps the whole title.
TEST_F(PropertyWindow, ApplyOnAnMp3WritesTheWholeTitleIntoId3v2BesideId3v1) {
  const QString title = QString::fromUtf8("서울 Привет");
  // Each pass copies to its own name: copy_file without overwrite fails when the target exists,
  // and both passes share this test's directory.
  for (const bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "both tags" : "no tag");
    const std::string path = dir.file(tagged ? "both.mp3" : "none.mp3");
    fs::copy_file(fixture("cbr.mp3"), path);
    if (tagged) {
      TagLib::MPEG::File file(path.c_str());
      file.ID3v1Tag(true)->setTitle("Old");
      file.ID3v2Tag(true)->setTitle("Old");
      ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2));
    }
    // Clearing the list keeps the new file at row 0, where addAndSelect clicks.
    window.fileList().clear();
    addAndSelect(path);
    openProperty([&](gui::Tfrmprop& prop) {
      find<QLineEdit>(prop, "etit")->setText(title);
      find<QPushButton>(prop, "btnapp")->click();
    });
    {
      TagLib::MPEG::File file(path.c_str());
      ASSERT_TRUE(file.hasID3v2Tag());
      ASSERT_TRUE(file.hasID3v1Tag());
      EXPECT_EQ(file.ID3v2Tag()->title().to8Bit(true), title.toStdString());
      EXPECT_EQ(file.ID3v1Tag()->title().to8Bit(true), "?? ??????");
    }
    // The window is reopened on the same row. This second Apply must not replace the ID3v2 title
    // with the question-mark form held in the ID3v1 tag.
    openProperty([&](gui::Tfrmprop& prop) {
      find<QLineEdit>(prop, "eart")->setText("Artist");
      find<QPushButton>(prop, "btnapp")->click();
    });
    TagLib::MPEG::File file(path.c_str());
    EXPECT_EQ(file.ID3v2Tag()->title().to8Bit(true), title.toStdString());
    EXPECT_EQ(file.ID3v2Tag()->artist().to8Bit(true), "Artist");
    EXPECT_EQ(file.ID3v1Tag()->artist().to8Bit(true), "Artist");
  }
}

// A genre the list does not hold is added at its end and stays there.
TEST_F(PropertyWindow, UnknownGenreIsAddedAndKept) {
  // No file is added and the window is never shown; genreIndex is called directly on it.
  gui::Tfrmprop& prop = *window.propertyWindow();
  auto* genres = find<QComboBox>(prop, "gencom");
  const int count = genres->count();
  EXPECT_EQ(prop.genreIndex(""), 0);
  EXPECT_EQ(prop.genreIndex("Rock"), 18);
  // An unknown name goes in at the end, so its index equals the old count. Asking again finds the
  // same entry instead of adding another, so the count grows by one only.
  EXPECT_EQ(prop.genreIndex("Chiptune Polka"), count);
  EXPECT_EQ(prop.genreIndex("Chiptune Polka"), count);
  EXPECT_EQ(genres->count(), count + 1);
}

// An AC3 file shows its information, but its Tag page and Apply stay off.
TEST_F(PropertyWindow, Ac3HasNoTagPage) {
  // The fixture is opened in place rather than copied, since nothing is written to it.
  addAndSelect(fixture("dolby.ac3"));
  openProperty([&](gui::Tfrmprop& prop) {
    EXPECT_TRUE(find<QLabel>(prop, "linfo")->text().startsWith("Sample:44100 Hz 16 bit Channel:2"));
    EXPECT_FALSE(find<QWidget>(prop, "tagsheet")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(prop, "btnapp")->isEnabled());
  });
}

}  // namespace
}  // namespace sondrel::test
