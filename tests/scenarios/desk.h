// The desktop program as a person has it in front of them: the main window
// and every window it opens, over one session with real encoders, a home of
// its own, speakers that keep what they play, and a hand that answers message
// boxes and notes what they said and above which window they opened.
//
// Scenarios act through the windows only: controls found by their object
// names, clicks, keys and the files that end up on disk. So a scenario
// compiles against any version of the windows, and a fault shows as the
// wrong thing on the screen or on disk.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/capture_output.h"
#include "gui/main_window.h"
#include "session/session.h"
#include "support/test_support.h"

class QAbstractButton;
class QMessageBox;
class QTimer;
class QWidget;

namespace sondrel::scenario {

// Makes the one application of the test program; a QT_QPA_PLATFORM already
// set (xcb on a real desktop) is kept, else it is offscreen.
void startApplication(const char* name);

// A message box the desk answered: its text and the object name of the
// window it belonged to (its owner's window).
struct Box {
  std::string text;
  std::string owner;
};

class Desk {
 public:
  // The program with its encoders and skins in `programFolder` (bin/, skin/).
  explicit Desk(const std::string& programFolder = test::buildDir().string());
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  session::Session& session() { return *session_; }
  gui::Tfrmmain& window() { return *window_; }
  audio::CaptureOutput& speakers() { return speakers_; }
  // A scratch folder for sources and outputs, gone with the desk.
  const test::TempDir& scratch() const { return scratch_; }

  // A visible window of the program by object name; null when none shows.
  static QWidget* shownWindow(const char* name);
  // A control of `in` (the main window when null) by object name; the
  // scenario fails when there is none.
  template <typename T>
  T* find(const char* name, QWidget* in = nullptr) {
    T* found = (in ? in : static_cast<QWidget*>(window_.get()))->template findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // A mouse click on a button of `in` (the main window when null).
  void click(const char* button, QWidget* in = nullptr);
  // A menu item of the main window, as picked from its menu.
  void pick(const char* item);
  // The text of status panel 0, 1 or 2.
  QString panel(int i);

  // The list: a click on row `row`, a double click on it, a right click on
  // the empty space below the rows (the pop-up then closed with Esc).
  void clickRow(int row);
  void doubleClickRow(int row);
  void rightClickBelowRows();
  // Ticks or unticks row `row` from the keyboard: a click on it, then Space.
  void toggleCheck(int row);
  // A drag with the left button along the position bar from column `from` to
  // column `to` (the cut view's selection).
  void dragOnBar(int from, int to);
  // Adds files as the "Add" button and its open dialog do.
  void addFiles(const std::vector<std::string>& paths);
  // Picks `path` in a file dialog that shows.
  static void chooseFile(QWidget& dialog, const std::string& path);

  // Runs `act` once on the window named `name` as soon as it shows, also
  // when it shows modally (its own event loop keeps the desk's hand moving).
  void whenShown(const char* name, std::function<void(QWidget&)> act);
  // The same for the first window `match` finds among the shown ones.
  void whenShown(std::function<QWidget*()> match, std::function<void(QWidget&)> act);
  // True once `done` holds, waiting up to `ms` milliseconds with the windows alive.
  bool waitFor(const std::function<bool()>& done, int ms = 5000);

  // Every message box answered so far, in order. Each is answered with OK;
  // `beforeAnswering` sees it first, while it still shows.
  const std::vector<Box>& boxes() const { return boxes_; }
  std::function<void(QMessageBox&)> beforeAnswering;

  // The speakers pull `blocks` blocks of 1024 frames, as a device would.
  void listen(int blocks);
  // The loudness (root mean square, full scale 1) of what the speakers
  // played from byte `from` on.
  double loudness(size_t from) const;

 private:
  void handTick();

  test::TempDir home_;
  test::TempDir scratch_;
  std::unique_ptr<session::Session> session_;
  audio::CaptureOutput speakers_;
  std::unique_ptr<gui::Tfrmmain> window_;
  std::unique_ptr<QTimer> hand_;
  struct Pending {
    std::function<QWidget*()> match;
    std::function<void(QWidget&)> act;
  };
  std::vector<Pending> pending_;
  std::vector<Box> boxes_;
};

}  // namespace sondrel::scenario
