/*
 * Drives the real main window the way a person would, for scenario tests. startApplication makes
 * one offscreen QApplication per process with a scratch home folder; each Desk then builds a
 * session whose player plays into speakers_, and the main window on top of it. A 15 ms timer, the
 * hand, runs handTick, which acts on windows queued with whenShown and answers every visible
 * message box with OK, recording its text and owner in boxes_. Because a modal window blocks the
 * call that opened it, whenShown must be queued before that call. waitFor spins the event loop
 * until a condition holds, and loudness measures what the speakers heard.
 */
#include "scenarios/desk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "gui/audio_list_view.h"
#include "playback/player.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {

void startApplication(const char* name) {
  // Offscreen is set only when QT_QPA_PLATFORM is unset, so a run can still choose a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever reads the home folder (dialogs, the desktop's folders) reads a
  // scratch one, never the real user's.
  static test::TempDir home;
  qputenv("HOME", QByteArray::fromStdString(home.path().string()));
  qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
  // Static because QApplication keeps argc and argv by reference for as long as it lives.
  static int argc = 1;
  static std::string programName = name;
  static char* argv[] = {programName.data(), nullptr};
  // Never destroyed: Qt's own objects that outlive the tests must not be torn
  // down by the application at exit.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

Desk::Desk(const std::string& programFolder) {
  // Both folders sit under this Desk's own home_, so each Desk starts from empty data.
  const std::string data = (home_.path() / "Documents" / "qorv").string() + "/";
  const std::string music = (home_.path() / "Music").string() + "/";
  std::filesystem::create_directories(music);
  session_ = std::make_unique<session::Session>(session::Folders(programFolder, data, music));
  // The output factory is set before the window exists, so all playback goes to speakers_ rather
  // than a real device.
  session_->player().setOutputFactory(speakers_.factory());
  window_ = std::make_unique<gui::Tfrmmain>(*session_, QStringList{});
  hand_ = std::make_unique<QTimer>();
  hand_->setInterval(15);
  QObject::connect(hand_.get(), &QTimer::timeout, [this] { handTick(); });
  hand_->start();
  window_->show();
  QApplication::processEvents();
  // Nothing is to open a file manager on the test machine.
  session_->settings().setCheck("copen", false);
}

Desk::~Desk() {
  // The hand stops first, so no tick acts on a window while it is being torn down.
  hand_->stop();
  session_->player().StopPlayback();
  window_.reset();
}

// Hidden windows are skipped; returns the first visible top-level window with the name, or nullptr
// when none is shown.
QWidget* Desk::shownWindow(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

void Desk::click(const char* button, QWidget* in) {
  auto* b = find<QAbstractButton>(button, in);
  ASSERT_NE(b, nullptr) << button;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void Desk::pick(const char* item) {
  auto* action = find<QAction>(item);
  ASSERT_NE(action, nullptr) << item;
  // A greyed-out item cannot be picked; trigger() honours that too.
  action->trigger();
}

QString Desk::panel(int i) {
  // Panel i is the label named "panel" followed by i, for example panel0; a missing label reads as
  // an empty string.
  auto* label = find<QLabel>(QString("panel%1").arg(i).toLatin1().constData());
  return label ? label->text() : QString();
}

void Desk::clickRow(int row) {
  gui::AudioListView* view = window_->audioList();
  const QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void Desk::doubleClickRow(int row) {
  gui::AudioListView* view = window_->audioList();
  const QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void Desk::toggleCheck(int row) {
  clickRow(row);
  // The click selects the row first, so that Space toggles that row's check.
  QTest::keyClick(window_->audioList(), Qt::Key_Space);
}

void Desk::rightClickBelowRows() {
  gui::AudioListView* view = window_->audioList();
  // Ten pixels above the viewport's bottom edge, which lands below the rows only while they do not
  // fill the view.
  const QPoint below(30, view->viewport()->height() - 10);
  // The press clears the selection, as on a desktop; the menu comes with it.
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, below);
  // The context-menu request is sent by hand, because QTest's right press does not raise one on
  // its own.
  QContextMenuEvent request(QContextMenuEvent::Mouse, below, view->viewport()->mapToGlobal(below));
  QApplication::sendEvent(view->viewport(), &request);
  QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, below);
  auto* menu = find<QMenu>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }, 2000)) << "the list's pop-up menu did not open";
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([menu] { return !menu->isVisible(); }, 2000));
}

void Desk::dragOnBar(int from, int to) {
  auto* bar = find<QWidget>("PB");
  ASSERT_NE(bar, nullptr);
  // Moves carry no button that changed, only the held buttons; press and release carry the left
  // button.
  const auto send = [bar](QEvent::Type type, int x, Qt::MouseButtons held) {
    const QPointF at(x, bar->height() / 2);
    QMouseEvent event(type, at, bar->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  // Four even steps; from 100 to 200 they are 125, 150, 175 and 200.
  for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  QApplication::processEvents();
}

void Desk::chooseFile(QWidget& dialog, const std::string& path) {
  // As a person does: the full path put into the name field, then Enter.
  // The path is pasted rather than typed: on a real desktop the name field's
  // completion list opens as a window of its own and takes the keys typed.
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr) << "a file dialog without its name field";
  name->setFocus();
  name->setText(QString::fromStdString(path));
  QTest::keyClick(name, Qt::Key_Return);
}

void Desk::addFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    bool picked = false;
    // Queued before the click, since the open dialog is modal and click returns only once it
    // closes; path is copied into the act, picked is captured by reference.
    whenShown("audioopen", [&picked, path](QWidget& dialog) {
      picked = true;
      chooseFile(dialog, path);
    });
    click("btnadd");
    EXPECT_TRUE(picked) << "the open dialog did not show for " << path;
  }
}

void Desk::whenShown(const char* name, std::function<void(QWidget&)> act) {
  const std::string wanted = name;
  // wanted owns a copy of the name, so the match never reads the caller's pointer after this
  // returns.
  whenShown([wanted] { return shownWindow(wanted.c_str()); }, std::move(act));
}

void Desk::whenShown(std::function<QWidget*()> match, std::function<void(QWidget&)> act) {
  pending_.push_back({std::move(match), std::move(act)});
}

bool Desk::waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  // done is checked before the clock, so a condition that already holds returns true at once;
  // false comes only after more than ms milliseconds.
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(5);
  }
  return true;
}

void Desk::handTick() {
  // i advances only on a miss, because erase shifts the next entry into slot i; each entry fires
  // at most once.
  for (size_t i = 0; i < pending_.size();) {
    QWidget* shown = pending_[i].match();
    if (!shown) {
      ++i;
      continue;
    }
    // Acted on from a call of its own: the act may open a modal window, whose
    // loop must find this tick over and the hand free for the next window.
    QTimer::singleShot(0, [act = std::move(pending_[i].act), target = QPointer<QWidget>(shown)] {
      // The QPointer turns null if the window was deleted before the single shot runs, and then
      // the act is dropped.
      if (target) act(*target);
    });
    pending_.erase(pending_.begin() + static_cast<long>(i));
  }
  // Every visible message box is recorded and answered in the tick it is seen: the OK button if it
  // has one, otherwise done(Ok). beforeAnswering lets a test look at the box first.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    // The owner is the window containing the box's parent; a box without a parent records an empty
    // owner name.
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    boxes_.push_back({box->text().toStdString(), owner ? owner->objectName().toStdString() : std::string()});
    if (beforeAnswering) beforeAnswering(*box);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    else box->done(QMessageBox::Ok);
  }
}

void Desk::listen(int blocks) {
  for (int i = 0; i < blocks; ++i) speakers_.pump(1024);
  QApplication::processEvents();
}

// Root mean square of the heard samples from byte offset from: F32 samples as they are, S16
// divided by 32768, and anything else as unsigned bytes centred on 128. For example, S16 16384
// gives 0.5, which squares to 0.25. A trailing partial sample is ignored.
double Desk::loudness(size_t from) const {
  const std::vector<uint8_t>& heard = speakers_.heard();
  if (from >= heard.size()) return 0;
  double sum = 0;
  size_t count = 0;
  if (speakers_.layout().format == audio::SampleFormat::F32) {
    for (size_t at = from; at + 4 <= heard.size(); at += 4, ++count) {
      float v;
      std::memcpy(&v, heard.data() + at, 4);
      sum += double(v) * v;
    }
  } else if (speakers_.layout().format == audio::SampleFormat::S16) {
    for (size_t at = from; at + 2 <= heard.size(); at += 2, ++count) {
      int16_t v;
      std::memcpy(&v, heard.data() + at, 2);
      sum += (v / 32768.0) * (v / 32768.0);
    }
  } else {
    for (size_t at = from; at < heard.size(); ++at, ++count) sum += ((heard[at] - 128) / 128.0) * ((heard[at] - 128) / 128.0);
  }
  return count ? std::sqrt(sum / double(count)) : 0;
}

}  // namespace sondrel::scenario
