// Every window in every skin, at the plain hue and turned round the colour
// wheel: the colours the style really paints each text in stand out from the
// background behind it (WCAG contrast of 4.5:1, icons 3:1), and disabled
// controls are painted differently from enabled ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <map>

#include "gui/about_window.h"
#include "gui/audio_list_view.h"
#include "gui/main_window.h"
#include "gui/option_window.h"
#include "gui/progress_window.h"
#include "gui/property_window.h"
#include "gui/rendered_text.h"
#include "gui/skins.h"
#include "support/test_support.h"

using namespace sondrel;
using sondrel::gui::test::TextReading;

namespace {

int argc = 1;
char arg0[] = "test_skin_contrast";
char* argv[] = {arg0, nullptr};

// WCAG 2: normal text, and the parts of graphics that carry meaning.
constexpr double kTextContrast = 4.5;
constexpr double kIconContrast = 3.0;
// Disabled text at least this far from the enabled text of the same control.
constexpr double kDisabledApart = 1.25;

struct SkinContrastTest : ::testing::TestWithParam<int> {
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(home.path().string() + "/Documents"));
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    if (!qApp) new QApplication(argc, argv);
  }
  static inline test::TempDir home;
};

void append(std::vector<TextReading>& all, std::vector<TextReading> more) {
  all.insert(all.end(), more.begin(), more.end());
}

// What every window shows, read in the skin now applied.
std::vector<TextReading> readEveryWindow(gui::Tfrmmain& w) {
  std::vector<TextReading> all;
  // The empty list with its hint, then rows: one selected, one not.
  append(all, gui::test::readTexts(&w));
  w.fileList().addFile(test::fixture("lossless.flac"));
  w.fileList().addFile(test::fixture("cbr.mp3"));
  QApplication::processEvents();
  w.audioList()->setCurrentIndex(w.audioList()->model()->index(0, 0));
  append(all, gui::test::readTexts(&w));
  append(all, gui::test::readMenuTexts(w.findChild<QMenu*>("PopupMenu1")));
  for (QMenu* menu : w.findChildren<QMenu*>())
    if (menu->title() == "&File") append(all, gui::test::readMenuTexts(menu));

  gui::Tfrmoption options(w.settings(), &w);
  options.show();
  auto* pages = options.findChild<QStackedWidget*>("sPageControl1");
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    append(all, gui::test::readTexts(&options));
  }
  options.hide();

  gui::Tfrmenc* progress = w.progressWindow();
  progress->setFileLabel("lossless.flac");
  progress->setFileProgress(40);
  progress->show();
  append(all, gui::test::readTexts(progress));
  progress->hide();

  gui::Tfrmabout about(&w, "https://sondrel.example/", "mailto:support@sondrel.example");
  about.show();
  append(all, gui::test::readTexts(&about));
  about.hide();

  QMessageBox box(QMessageBox::Critical, "Error", "Cannot create /nowhere/qorv/", QMessageBox::Ok, &w);
  box.setObjectName("messagebox");
  box.show();
  append(all, gui::test::readTexts(&box));
  box.hide();

  gui::Tfrmprop* prop = w.propertyWindow();
  prop->FillProperties(w.fileList().row(0));
  prop->show();
  append(all, gui::test::readTexts(prop));
  prop->hide();
  w.fileList().clear();
  return all;
}

TEST_P(SkinContrastTest, EveryTextStandsOutAndDisabledControlsLookDisabled) {
  session::Session session;
  gui::Tfrmmain w(session, {});
  w.show();
  const QString skin = gui::skinName(GetParam());
  for (int hue : {0, 120, 240}) {
    w.applySkin(skin, hue);
    ASSERT_TRUE(qApp->styleSheet().contains("\"" + skin + "\"")) << skin.toStdString();
    const std::vector<TextReading> readings = readEveryWindow(w);
    ASSERT_GT(readings.size(), 100u);
    const TextReading* worst = nullptr;
    std::map<QString, std::pair<const TextReading*, const TextReading*>> byControl;  // enabled, disabled
    for (const TextReading& r : readings) {
      const double wanted = r.icon ? kIconContrast : kTextContrast;
      if (!worst || r.ratio / wanted < worst->ratio / (worst->icon ? kIconContrast : kTextContrast)) worst = &r;
      auto& pair = byControl[r.control];
      (r.enabled ? pair.first : pair.second) = &r;
    }
    const std::string where = skin.toStdString() + " at hue " + std::to_string(hue);
    const auto describe = [](const TextReading& r) {
      return r.control.toStdString() + (r.enabled ? "" : " (disabled)") + ": " + r.text.name().toStdString() + " on " +
             r.background.name().toStdString() + ", " + std::to_string(r.ratio);
    };
    std::printf("%s: worst %s\n", where.c_str(), describe(*worst).c_str());
    EXPECT_GE(worst->ratio, worst->icon ? kIconContrast : kTextContrast) << where << ": " << describe(*worst);
    for (const TextReading& r : readings)
      if (r.ratio < (r.icon ? kIconContrast : kTextContrast) && &r != worst) ADD_FAILURE() << where << ": " << describe(r);
    for (const auto& [control, pair] : byControl) {
      if (!pair.first || !pair.second) continue;
      // The file list is only ever disabled with the whole main window, which
      // a conversion covers with the progress window, and nothing in the About
      // box is ever disabled: those are left out.
      if (control.startsWith("frmmain audiolist \"items") || control.startsWith("frmabout ")) continue;
      EXPECT_GE(gui::test::contrastRatio(pair.first->text, pair.second->text), kDisabledApart)
          << where << ": disabled looks enabled: " << describe(*pair.first) << " / " << describe(*pair.second);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySkin, SkinContrastTest, ::testing::Range(0, 6), [](const auto& info) {
  std::string name = gui::skinName(info.param).toStdString();
  std::erase(name, '-');
  return name;
});

}  // namespace
