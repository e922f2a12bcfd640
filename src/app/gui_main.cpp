// sondrel: the desktop program.
#include <QApplication>
#include <QMessageBox>

#include "audio/engine.h"
#include "gui/main_window.h"
#include "gui/splash_window.h"
#include "session/session.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Sondrel");
  QApplication::setApplicationDisplayName("Sondrel");
  // Ties the windows to the installed menu entry (its icon and name).
  QApplication::setDesktopFileName("sondrel");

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
  main.show();
  return QApplication::exec();
}
