#include "gui/open_address.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sondrel::gui {
namespace {

QString shownAddress(const QUrl& address) {
  return address.isLocalFile() ? address.toLocalFile() : address.toString();
}

void tell(QWidget* parent, const QUrl& address, const QString& why) {
  // A window that has gone away or out of sight meanwhile cannot hold the box.
  if (!parent || !parent->isVisible()) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::Warning, "Sondrel",
                  "Nothing on this desktop could open:\n" + shownAddress(address) + "\n\n" + why +
                      "\nPlease open it by hand.",
                  QMessageBox::Ok, parent);
  box.setObjectName("openfailed");
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

// xdg-open's exit statuses, in words.
QString openerReason(int status) {
  switch (status) {
    case 2: return "It does not exist.";
    case 3: return "No program for it is installed.";
    case 4: return "The program for it failed.";
    default: return "The desktop's opener failed (status " + QString::number(status) + ").";
  }
}

// Waits for the opener without holding it: when Sondrel ends first, the
// opener and whatever it started go on. The wait is a poll, gentler as time
// goes by: an opener may keep running as long as the program it started.
void watchOpener(pid_t pid, QPointer<QWidget> parent, const QUrl& address) {
  auto* timer = new QTimer(qApp);
  const auto started = std::chrono::steady_clock::now();
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, parent, address, started] {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) {
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) timer->setInterval(1000);
      return;
    }
    timer->stop();
    timer->deleteLater();
    if (done != pid) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) tell(parent, address, openerReason(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status)) tell(parent, address, "The desktop's opener was stopped.");
  });
  timer->start();
}

}  // namespace

bool openOrTell(QWidget* parent, const QUrl& address) {
  if (address.isLocalFile() && !QFileInfo::exists(address.toLocalFile())) {
    tell(parent, address, "It does not exist.");
    return false;
  }
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    // A desktop may still have a way of its own (a portal).
    if (QDesktopServices::openUrl(address)) return true;
    tell(parent, address, "The desktop has no opener (xdg-open).");
    return false;
  }
  std::string program = opener.toStdString();
  std::string argument = (address.isLocalFile() ? address.toLocalFile() : address.toString()).toStdString();
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    tell(parent, address, "The desktop's opener could not be started.");
    return false;
  }
  watchOpener(pid, QPointer<QWidget>(parent), address);
  return true;
}

}  // namespace sondrel::gui
