// The main window from the keyboard, as a person used to desktop programs
// works it: the standard keys of every menu command, Enter on a row to play
// it, Space to tick it, Delete pressed again and again; the open and folder
// dialogs starting in the music folder and then where files were last added
// from; and nothing that fails without a word: an address the desktop cannot
// open and files that cannot be added are named.
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "gui/audio_list_view.h"
#include "gui/dialog_folders.h"
#include "playback/player.h"
#include "scenarios/desk.h"
#include "settings/ini_file.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

struct KeyboardScenario : ::testing::Test {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }

  KeyboardScenario() {
    desk.window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&desk.window()));
  }
  // A key pressed while the list has the focus (in the main window, active
  // again once a dialog has closed, as a window manager makes it).
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    desk.window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&desk.window()));
    desk.window().audioList()->setFocus();
    QTest::keyClick(desk.window().audioList(), static_cast<Qt::Key>(key), modifiers);
  }
  std::string tone(const std::string& name, int seconds = 1) {
    fs::create_directories(fs::path(desk.scratch().file(name)).parent_path());
    return test::writeToneWav(desk.scratch().file(name), 0.3, seconds);
  }
  int rows() { return desk.session().fileList().rowCount(); }

  Desk desk;
};

// Every command with a key shows it in its menu; the standard ones have the
// desktop's own key; Ctrl+O opens the open dialog, which starts in the music
// folder, then in the folder files were last added from, and so does the
// folder dialog; the folder is kept in the profile file.
TEST_F(KeyboardScenario, KeysOpenTheDialogsWhichStartWhereFilesCameFrom) {
  const std::pair<const char*, QKeySequence::StandardKey> standard[] = {
      {"AddFile1", QKeySequence::Open},    {"DeleteFile1", QKeySequence::Delete},
      {"SelectAll1", QKeySequence::SelectAll}, {"Exit1", QKeySequence::Quit},
      {"Options1", QKeySequence::Preferences}, {"ContentsandIndex1", QKeySequence::HelpContents}};
  for (const auto& [name, key] : standard) {
    auto* action = desk.find<QAction>(name);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->shortcut().isEmpty()) << name << " has no key";
    const auto desktops = QKeySequence::keyBindings(key);
    if (!desktops.isEmpty()) EXPECT_EQ(action->shortcut(), desktops.front()) << name;
  }
  EXPECT_FALSE(desk.find<QAction>("AddFolder1")->shortcut().isEmpty());
  // The list's pop-up names the keys of the same commands.
  for (const char* item : {"AddAudioFile1", "DeleteFile2", "SelectAll2", "Play1"})
    EXPECT_TRUE(desk.find<QAction>(item)->text().contains('\t')) << item << " shows no key";

  const std::string music = desk.session().folders().music;
  const std::string first = tone("album/one.wav");
  const std::string album = fs::path(first).parent_path().string();
  QString startedIn;
  desk.whenShown("audioopen", [&](QWidget& dialog) {
    startedIn = static_cast<QFileDialog&>(dialog).directory().absolutePath();
    Desk::chooseFile(dialog, first);
  });
  press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(desk.waitFor([&] { return rows() == 1; })) << "Ctrl+O added nothing";
  EXPECT_EQ(fs::path(startedIn.toStdString()), fs::path(music).parent_path());

  desk.whenShown("audioopen", [&](QWidget& dialog) {
    startedIn = static_cast<QFileDialog&>(dialog).directory().absolutePath();
    static_cast<QFileDialog&>(dialog).reject();
  });
  press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(startedIn.toStdString(), album);

  startedIn.clear();
  desk.whenShown("folderopen", [&](QWidget& dialog) {
    startedIn = static_cast<QFileDialog&>(dialog).directory().absolutePath();
    static_cast<QFileDialog&>(dialog).reject();
  });
  press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(startedIn.toStdString(), album) << "the folder dialog";

  // Kept in the profile file, where the next start finds it.
  const std::string profile = desk.session().folders().data + "qorv.ini";
  EXPECT_EQ(settings::IniFile::read(profile).value("misc", "lastaddfolder").value_or(""), album);
  EXPECT_EQ(gui::DialogFolders(profile, music).startFolder(), album);
  // A folder that has gone since gives way to the music folder.
  fs::remove_all(album);
  EXPECT_EQ(fs::path(gui::DialogFolders(profile, music).startFolder()), fs::path(music));
}

// Enter plays the row with the focus, Space ticks and unticks it, and after
// Delete the next row is selected, so a second Delete deletes a second row.
TEST_F(KeyboardScenario, EnterPlaysSpaceTicksAndDeleteGoesOn) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) desk.session().fileList().addFile(tone(name));
  ASSERT_EQ(rows(), 3);
  desk.clickRow(1);
  press(Qt::Key_Return);
  EXPECT_EQ(desk.session().player().state(), playback::PlayState::Playing);
  EXPECT_EQ(desk.session().player().PlayIndex(), 1);

  press(Qt::Key_Space);
  EXPECT_FALSE(desk.session().fileList().row(1).checked);
  EXPECT_EQ(desk.panel(1), "Total selected:2");
  press(Qt::Key_Space);
  EXPECT_TRUE(desk.session().fileList().row(1).checked);

  press(Qt::Key_Delete);
  ASSERT_EQ(rows(), 2);
  EXPECT_EQ(desk.session().fileList().row(1).caption, "c.wav");
  EXPECT_TRUE(desk.session().fileList().row(1).selected) << "no row selected after Delete";
  press(Qt::Key_Delete);
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(desk.session().fileList().row(0).caption, "a.wav");
  EXPECT_TRUE(desk.session().fileList().row(0).selected);
  press(Qt::Key_Delete);
  EXPECT_EQ(rows(), 0);
}

// Help, the web site and the output folder when the desktop's opener finds
// nothing to open them with: a box names each, above the main window. The
// opener says so only by its exit status, once it has run.
TEST_F(KeyboardScenario, WhatTheDesktopCannotOpenIsNamed) {
  test::TempDir bin;
  {
    std::ofstream opener(bin.file("xdg-open"));
    opener << "#!/bin/sh\nexit 3\n";
  }
  fs::permissions(bin.file("xdg-open"), fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + path);
  const auto told = [&](const std::string& what) {
    return desk.waitFor([&] {
      for (const Box& box : desk.boxes())
        if (box.text.find(what) != std::string::npos) return true;
      return false;
    });
  };
  press(Qt::Key_F1);
  EXPECT_TRUE(told(desk.session().folders().help())) << "F1: nothing said";
  desk.pick("WebSite1");
  EXPECT_TRUE(told("https://")) << "Web Site: nothing said";
  desk.pick("GotoOutPutFolder1");
  EXPECT_TRUE(told(desk.session().folders().music)) << "Go to Output Folder: nothing said";
  qputenv("PATH", path);
  for (const Box& box : desk.boxes()) EXPECT_EQ(box.owner, "frmmain") << box.text;
}

// Files dropped on the list that cannot be added (gone, of another type,
// not audio) are counted in the status bar, named in its tooltip and, on a
// click, in a box; the readable one is added.
TEST_F(KeyboardScenario, FilesThatCannotBeAddedAreCountedAndNamed) {
  const std::string good = tone("good.wav");
  const std::string gone = desk.scratch().file("gone.wav");
  const std::string text = desk.scratch().file("notes.txt");
  const std::string broken = desk.scratch().file("broken.mp3");
  std::ofstream(text) << "not audio";
  std::ofstream(broken) << std::string(4000, 'x');
  QMimeData dropped;
  QList<QUrl> urls;
  for (const std::string& p : {good, gone, text, broken}) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  dropped.setUrls(urls);
  QWidget* viewport = desk.window().audioList()->viewport();
  // The desktop's drag enters the list, then lets go.
  QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QApplication::processEvents();
  EXPECT_EQ(rows(), 1);

  auto* notice = desk.find<QToolButton>("btnrefused");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), "3 files could not be added");
  for (const std::string& p : {gone, text, broken})
    EXPECT_TRUE(notice->toolTip().contains(QString::fromStdString(p))) << p << " is not named";
  // Nothing more to tell once it has been read.
  desk.click("btnrefused");
  ASSERT_TRUE(desk.waitFor([&] { return !desk.boxes().empty(); }));
  EXPECT_EQ(desk.boxes().back().text, "3 files could not be added:");
  EXPECT_EQ(desk.boxes().back().owner, "frmmain");
  EXPECT_FALSE(notice->isVisible());
}

}  // namespace
}  // namespace sondrel::scenario
