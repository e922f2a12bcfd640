// The windows on a 1920 x 1080 screen at twice the size (QT_SCALE_FACTOR=2,
// as a high-density screen is set up), in every skin: each window fits the
// screen (its smallest size too), no caption of a label or a button is cut
// short, and the tool icons are drawn for the screen's density rather than
// blown up from small pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <cmath>
#include <fstream>

#include "gui/about_window.h"
#include "gui/eliding_label.h"
#include "gui/main_window.h"
#include "gui/option_window.h"
#include "gui/progress_window.h"
#include "gui/property_window.h"
#include "gui/skins.h"
#include "support/test_support.h"

using namespace sondrel;

namespace {

int argc = 1;
char arg0[] = "test_high_dpi";
char* argv[] = {arg0, nullptr};

struct HighDpiTest : ::testing::TestWithParam<int> {
  static void SetUpTestSuite() {
    // One screen of 1920 x 1080 pixels, everything drawn twice as large.
    std::ofstream(home.file("screen.json"))
        << R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(home.file("screen.json")));
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    if (!qApp) new QApplication(argc, argv);
  }
  static inline test::TempDir home;
};

// What does not fit in `window` now: the window itself on the screen, and
// each label or button narrower or lower than its text needs.
std::vector<std::string> whatDoesNotFit(QWidget* window) {
  std::vector<std::string> faults;
  QApplication::processEvents();
  const QRect screen = window->screen()->availableGeometry();
  const std::string name = window->objectName().toStdString();
  if (!screen.contains(window->frameGeometry()))
    faults.push_back(name + " at " + std::to_string(window->frameGeometry().width()) + "x" +
                     std::to_string(window->frameGeometry().height()) + " leaves the screen");
  if (window->minimumSizeHint().width() > screen.width() || window->minimumSizeHint().height() > screen.height())
    faults.push_back(name + " cannot be made small enough for the screen");
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    const auto* label = qobject_cast<QLabel*>(w);
    const auto* button = qobject_cast<QAbstractButton*>(w);
    // A label that shortens its text on purpose shows it whole in its tooltip.
    if ((!label && !button) || qobject_cast<gui::ElidingLabel*>(w) || (label && label->wordWrap())) continue;
    if (label && label->text().isEmpty()) continue;
    const QSize hint = w->sizeHint();
    if (w->width() < hint.width() || w->height() < hint.height())
      faults.push_back(name + " " + w->objectName().toStdString() + " \"" +
                       (label ? label->text() : button->text()).left(30).toStdString() + "\" is cut short: " +
                       std::to_string(w->width()) + "x" + std::to_string(w->height()) + " for " +
                       std::to_string(hint.width()) + "x" + std::to_string(hint.height()));
  }
  return faults;
}

TEST_P(HighDpiTest, EveryWindowFitsTheScreenWithNothingCutShort) {
  ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), QSize(960, 540)) << "not a 1920 x 1080 screen at scale 2";
  session::Session session;
  gui::Tfrmmain w(session, {QString::fromStdString(test::fixture("lossless.flac"))});
  w.show();
  w.applySkin(gui::skinName(GetParam()), 0);
  std::vector<std::string> faults = whatDoesNotFit(&w);
  std::printf("%s: main window %dx%d\n", gui::skinName(GetParam()).toStdString().c_str(), w.frameGeometry().width(),
              w.frameGeometry().height());

  // Sharp icons: drawn at twice their size, not their small picture doubled.
  for (QToolButton* button : w.findChildren<QToolButton*>()) {
    if (!button->isVisible() || button->icon().isNull()) continue;
    const QPixmap pixmap = button->icon().pixmap(button->iconSize(), 2.0);
    EXPECT_EQ(pixmap.size(), button->iconSize() * 2) << button->objectName().toStdString();
    // The small picture blown up to the large size is what a blurred icon
    // looks like; a sharp one differs from it along every edge.
    const QImage sharp = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage blown = button->icon()
                             .pixmap(button->iconSize(), 1.0)
                             .toImage()
                             .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    double difference = 0;
    for (int y = 0; y < sharp.height(); ++y)
      for (int x = 0; x < sharp.width(); ++x) difference += std::abs(qAlpha(sharp.pixel(x, y)) - qAlpha(blown.pixel(x, y)));
    difference /= sharp.width() * sharp.height();
    EXPECT_GT(difference, 2.0) << button->objectName().toStdString() << ": its icon is a small picture blown up";
  }

  gui::Tfrmoption options(w.settings(), &w);
  options.show();
  auto* pages = options.findChild<QStackedWidget*>("sPageControl1");
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    for (const std::string& fault : whatDoesNotFit(&options)) faults.push_back("page " + std::to_string(page) + ": " + fault);
  }
  std::printf("options %dx%d\n", options.frameGeometry().width(), options.frameGeometry().height());
  options.hide();

  // The longest caption the progress window is given.
  gui::Tfrmenc* progress = w.progressWindow();
  progress->setCaptionNote("split of a very long file name of a live recording.flac, 12 tracks");
  progress->setCaption("Convert Audio Files to AAC/MP4/M4A/M4B Files");
  progress->show();
  const auto more = whatDoesNotFit(progress);
  faults.insert(faults.end(), more.begin(), more.end());
  std::printf("progress %dx%d\n", progress->frameGeometry().width(), progress->frameGeometry().height());
  progress->hide();

  gui::Tfrmprop* prop = w.propertyWindow();
  prop->FillProperties(w.fileList().row(0));
  prop->show();
  for (const std::string& fault : whatDoesNotFit(prop)) faults.push_back(fault);
  std::printf("property %dx%d\n", prop->frameGeometry().width(), prop->frameGeometry().height());
  prop->hide();

  gui::Tfrmabout about(&w, "https://sondrel.example/", "mailto:support@sondrel.example");
  about.show();
  for (const std::string& fault : whatDoesNotFit(&about)) faults.push_back(fault);
  about.hide();

  for (const std::string& fault : faults) ADD_FAILURE() << gui::skinName(GetParam()).toStdString() << ": " << fault;
}

INSTANTIATE_TEST_SUITE_P(EverySkin, HighDpiTest, ::testing::Range(0, 6), [](const auto& info) {
  std::string name = gui::skinName(info.param).toStdString();
  std::erase(name, '-');
  return name;
});

}  // namespace
