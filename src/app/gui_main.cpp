// sondrel: the desktop program.
#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

#include "audio/engine.h"
#include "gui/main_window.h"
#include "gui/progress_window.h"
#include "gui/quit_on_signals.h"
#include "gui/splash_window.h"
#include "session/session.h"

int main(int argc, char** argv) {
  // The sound library would otherwise take SIGTERM and SIGINT for itself and
  // only queue an event this program never reads: `kill` would do nothing.
  // The program handles both below, as a close of its window.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Sondrel");
  QApplication::setApplicationDisplayName("Sondrel");
  // Ties the windows to the installed menu entry (its icon and name).
  QApplication::setDesktopFileName("sondrel");

  // A signal ends the program as closing the window does, also while a dialog
  // is open or a conversion runs: the conversion is cancelled first, so the
  // file being written is closed as Cancel closes it, not cut off mid-block.
  // Taken from the start, so that no moment of the start-up ignores it.
  sondrel::gui::Tfrmmain* mainWindow = nullptr;
  bool signalled = false;
  const sondrel::gui::QuitOnSignals quitOnSignals([&mainWindow, &signalled] {
    signalled = true;
    if (auto* progress = mainWindow ? mainWindow->progressWindow() : nullptr; progress && progress->isVisible())
      progress->btncancelClick();
    QApplication::closeAllWindows();
    QApplication::quit();
  });

  // The program was built against certain major versions of the decoding
  // libraries; another one loaded at run time is refused.
  const std::string mismatch = sondrel::audio::Engine::mismatchedLibrary();
  if (!mismatch.empty()) {
    QMessageBox::critical(nullptr, QString(), QString::fromStdString("An incorrect version of " + mismatch + " was loaded"));
    return 1;
  }
  sondrel::session::Session session;
  if (session.engine().initOutput() == sondrel::audio::OutputState::Failed) {
    QMessageBox::critical(nullptr, "Sondrel", "Cannot start default Playback device!", QMessageBox::Ok);
    return 1;
  }

  sondrel::gui::Tfrmsplash splash;
  splash.show();
  splash.repaint();
  QApplication::processEvents();

  QStringList files = QApplication::arguments();
  files.removeFirst();
  sondrel::gui::Tfrmmain main(session, files, &splash);
  mainWindow = &main;
  main.show();
  // A signal taken while the program was still starting has closed what
  // there was; there is no loop yet for its quit to end.
  if (signalled) return 0;
  const int code = QApplication::exec();
  mainWindow = nullptr;  // a late signal finds no window to close
  return code;
}
