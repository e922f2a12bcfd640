// The options window, offscreen: navigation, the widgets of every setting,
// the buttons.
#include "gui/option_window.h"
#include "gui/skins.h"
#include "settings/value_labels.h"
#include "settings/settings_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Fontconfig keeps a cache for the life of the process that it never frees;
// that is not ours to fix, and a sanitizer build should not fail on it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace sondrel::settings::test {

using gui::Tfrmoption;
namespace {

// Creates the one QApplication the tests share and returns it. It picks the offscreen platform
// only when none is set in the environment. argc and argv are static because QApplication keeps
// referring to them for as long as it exists.
QApplication& application() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_option_window";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own objects that outlive the tests (the test input
  // devices) must not be torn down by the application at exit.
  static QApplication* app = new QApplication(argc, argv);
  // Runs on every call. Making the C locale the default means a number formatted through QLocale
  // uses a '.' on any machine, as captions such as "low Cut:12.34%" expect.
  QLocale::setDefault(QLocale::c());
  return *app;
}

// Each test gets a fresh settings model and a window built on it. window_ is declared after
// model_, so it is destroyed first and never outlives the model it was made from.
class OptionWindowTest : public SettingsTest {
 protected:
  OptionWindowTest() {
    // The application must exist before any widget is constructed.
    application();
    model_ = fresh();
    window_ = std::make_unique<Tfrmoption>(*model_);
  }

  // findChild searches every descendant by object name. A missing widget records a non-fatal
  // failure naming it, but null is still returned, so a caller that may meet null checks before
  // using it.
  template <typename T>
  T* find(const char* name) {
    T* widget = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QTreeWidgetItem* treeNode(const QString& text) {
    // A recursive, exact match is needed so that child nodes such as "FLAC" under "Encoding" are
    // found. When several nodes match, the first is used.
    const auto items = find<QTreeWidget>("treeopt")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.front();
  }

  // Clicks the centre of the node's rectangle in the viewport, so selection goes through the
  // tree's own mouse handling. The ASSERT leaves only this helper, not the calling test.
  void selectNode(const QString& text) {
    QTreeWidget* tree = find<QTreeWidget>("treeopt");
    QTreeWidgetItem* node = treeNode(text);
    ASSERT_NE(node, nullptr) << text.toStdString();
    const QRect rect = tree->visualItemRect(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
  }

  void click(const char* button) { find<QAbstractButton>(button)->click(); }

  std::unique_ptr<SettingsModel> model_;
  std::unique_ptr<Tfrmoption> window_;
};

TEST_F(OptionWindowTest, TreeNodesShowTheirPagesAndEncodingLeavesThePageInPlace) {
  window_->show();
  QStackedWidget* pages = find<QStackedWidget>("sPageControl1");
  EXPECT_EQ(window_->windowTitle(), "Options");
  EXPECT_EQ(pages->count(), 15);
  // Encoding has no page of its own. Chosen right after WAV it leaves page 4 shown; chosen right
  // after Output it leaves page 0.
  const std::pair<const char*, int> nodes[] = {
      {"Misc", 1}, {"DSP", 2},    {"Equalizer", 3}, {"WAV", 4},      {"Encoding", 4}, {"MP3", 5},  {"WMA", 6},
      {"OGG", 7},  {"APE", 8},    {"FLAC", 9},      {"WAVPACK", 10}, {"MPC", 11},     {"AAC/MP4", 12},
      {"CUE", 13}, {"OPUS", 14}, {"Output", 0}, {"Encoding", 0},
  };
  for (const auto& [node, page] : nodes) {
    selectNode(node);
    EXPECT_EQ(pages->currentIndex(), page) << node;
    EXPECT_EQ(window_->activePage(), page);
  }
  // Fixes the order of the stacked pages by object name, so index 9 is "flacsheet" and so on.
  const char* const sheets[] = {"outsheet", "Miscsheet", "Dspsheet", "Equsheet", "wavsheet", "mp3sheet", "wmasheet",
                                "oggsheet", "apesheet", "flacsheet", "wavpacksheet", "mpcsheet", "aacsheet", "cuesheet",
                                "opussheet"};
  for (int page = 0; page < 15; ++page) EXPECT_EQ(pages->widget(page)->objectName(), sheets[page]);
}

TEST_F(OptionWindowTest, TreeNeverCollapses) {
  window_->show();
  QTreeWidget* tree = find<QTreeWidget>("treeopt");
  QTreeWidgetItem* encoding = treeNode("Encoding");
  // The eleven children are the format nodes from WAV to OPUS.
  ASSERT_EQ(encoding->childCount(), 11);
  // A double click and an explicit collapse are the two usual ways to fold a node; the window must
  // undo both.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(encoding).center());
  tree->collapseItem(encoding);
  EXPECT_TRUE(encoding->isExpanded());
}

TEST_F(OptionWindowTest, ShowingOpensOnTheOutputPage) {
  window_->show();
  selectNode("FLAC");
  window_->hide();
  window_->show();
  // Page 0 is Output, whichever page was open when the window was hidden.
  EXPECT_EQ(window_->activePage(), 0);
  selectNode("FLAC");  // the node can be chosen again at once
  EXPECT_EQ(window_->activePage(), 9);
}

TEST_F(OptionWindowTest, EverySettingHasItsWidgetWithItsItemsAndCaption) {
  // Walks the table of every setting and checks that its widget has the expected type, range or
  // items, and reflects the model's current value.
  for (const ControlDef& d : controls()) {
    SCOPED_TRACE(d.name);
    QWidget* widget = find<QWidget>(d.name.c_str());
    // The failure is already recorded by find; skipping avoids a null cast.
    if (!widget) continue;
    switch (d.kind) {
      case Kind::List: {
        auto* combo = qobject_cast<QComboBox*>(widget);
        // An ASSERT here ends the whole test at the first control of the wrong type or item count.
        // SCOPED_TRACE names that control.
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), static_cast<int>(model_->items(d.name).size()));
        for (int i = 0; i < combo->count(); ++i) EXPECT_EQ(combo->itemText(i).toStdString(), model_->items(d.name)[i]);
        EXPECT_EQ(combo->currentIndex(), model_->list(d.name));
        break;
      }
      case Kind::Check: {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), d.caption);
        EXPECT_EQ(button->isChecked(), model_->check(d.name));
        break;
      }
      case Kind::Slider: {
        auto* bar = qobject_cast<QSlider*>(widget);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->minimum(), d.minimum);
        EXPECT_EQ(bar->maximum(), d.maximum);
        EXPECT_EQ(bar->value(), model_->slider(d.name));
        break;
      }
      case Kind::Number: {
        auto* box = qobject_cast<QSpinBox*>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->minimum(), d.minimum);
        EXPECT_EQ(box->maximum(), d.maximum);
        EXPECT_EQ(box->value(), model_->number(d.name));
        break;
      }
      case Kind::Text: {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), model_->text(d.name));
        break;
      }
    }
  }
  // Only checks that the three push buttons exist; their captions are checked below.
  for (const char* button : {"sButton1", "Btnok", "sButton2"}) find<QPushButton>(button);
  EXPECT_EQ(find<QPushButton>("sButton1")->text(), "&Default");
  EXPECT_EQ(find<QPushButton>("Btnok")->text(), "&Apply");
  EXPECT_EQ(find<QPushButton>("sButton2")->text(), "&Ok");
}

TEST_F(OptionWindowTest, ValueLabelsShowTheirInitialCaptionUntilTheSliderMoves) {
  for (const ValueLabel& v : kValueLabels)
    EXPECT_EQ(find<QLabel>(std::string(v.label).c_str())->text().toStdString(), v.initialCaption);
  // The slider is in hundredths of a percent, so 1234 shows 12.34% and 5000 shows 50%, without
  // trailing zeros.
  find<QSlider>("barlowcut")->setValue(1234);
  EXPECT_EQ(find<QLabel>("llowcut")->text(), "low Cut:12.34%");
  EXPECT_EQ(model_->slider("barlowcut"), 1234);
  // Setting 4000 first makes 5000 a real change. QSlider emits valueChanged only when the value
  // differs.
  find<QSlider>("barhighcut")->setValue(4000);
  find<QSlider>("barhighcut")->setValue(5000);
  EXPECT_EQ(find<QLabel>("lhighcut")->text(), "HighCut:50%");
}

// Under the pattern, where it puts the selected row, following each key; the
// pattern and its preview are in use only with the pattern rule.
TEST_F(OptionWindowTest, ThePatternsPreviewFollowsTheTyping) {
  std::string asked;
  // The hook records the pattern it is asked about and returns a made-up path, so the label text
  // can be traced to it.
  window_->setPatternPreview([&asked](const std::string& pattern) {
    asked = pattern;
    return "Nina Hagen/" + pattern + ".mp3";
  });
  window_->show();
  auto* pattern = find<QLineEdit>("epattern");
  auto* preview = find<QLabel>("lpatternpreview");
  EXPECT_FALSE(pattern->isEnabled());
  EXPECT_FALSE(preview->isEnabled());
  // List value 2 selects the pattern rule. The window reads it when shown, hence the hide and show
  // before the widgets are expected to be enabled.
  model_->setList("namecom", 2);
  window_->hide();
  window_->show();
  ASSERT_TRUE(pattern->isEnabled());
  EXPECT_TRUE(preview->isEnabled());
  // Clearing first means the typed keys alone make up the pattern. After the last key, both the
  // hook and the model hold the whole "<title>".
  pattern->clear();
  QTest::keyClicks(pattern, "<title>");
  EXPECT_EQ(asked, "<title>");
  EXPECT_EQ(model_->text("epattern"), "<title>");
  EXPECT_EQ(preview->text().toStdString(), "Selected row: Nina Hagen/<title>.mp3");
  // Replacing the hook refreshes the label at once. A preview that yields nothing shows the hint
  // instead of a row.
  window_->setPatternPreview([](const std::string&) { return std::string(); });
  EXPECT_EQ(preview->text().toStdString(), "Select a row of the list to see where the pattern puts it.");
}

TEST_F(OptionWindowTest, DefaultRestoresTheActivePage) {
  window_->show();
  // Default acts on the shown page only. DSP's slider and spin box go back to 5000 and 94, while
  // cpartcom, on another page, keeps index 1.
  selectNode("DSP");
  find<QSlider>("barlowcut")->setValue(1234);
  find<QSpinBox>("spinnorm")->setValue(20);
  find<QComboBox>("cpartcom")->setCurrentIndex(1);  // another page
  click("sButton1");
  EXPECT_EQ(model_->slider("barlowcut"), 5000);
  EXPECT_EQ(find<QSlider>("barlowcut")->value(), 5000);
  EXPECT_EQ(find<QLabel>("llowcut")->text(), "low Cut:50%");
  EXPECT_EQ(find<QSpinBox>("spinnorm")->value(), 94);
  EXPECT_EQ(model_->list("cpartcom"), 1);
}

TEST_F(OptionWindowTest, OkKeepsTheChangeWithoutSavingAndApplySaves) {
  window_->show();
  // The click clears cnorm in the model at once, before any button is pressed.
  click("cnorm");
  EXPECT_FALSE(model_->check("cnorm"));
  // sButton2, captioned "&Ok", hides the window and keeps the change in memory, but writes no
  // qorv.ini.
  click("sButton2");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(model_->check("cnorm"));
  EXPECT_FALSE(std::filesystem::exists(dataFolder_ / "qorv.ini"));

  window_->show();
  // Btnok, captioned "&Apply", also hides the window and writes the file, with normalize=0.
  click("Btnok");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_NE(savedText().find("normalize=0"), std::string::npos);
}

TEST_F(OptionWindowTest, ApplyThatCannotSaveSaysWhereAndKeepsTheWindow) {
  // A plain file standing where the Documents folder would be makes the save fail.
  sondrel::test::writeFile(temp_.file("Documents"), "a file where the folder should be");
  window_->show();
  QString shown;
  // The zero-delay timer fires inside the message box's own event loop. It reads the text and
  // accepts the box; without it, the click would block the test.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  click("Btnok");
  EXPECT_TRUE(shown.contains(QString::fromStdString((dataFolder_ / "qorv.ini").string()))) << shown.toStdString();
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(OptionWindowTest, WidgetsFollowTheRules) {
  window_->show();
  // Sample-rate index 0 narrows the constant bitrate list to 8 entries, with 40 kbps chosen and 32
  // and 48 kbps as minimum and maximum.
  find<QComboBox>("mp3samplecom")->setCurrentIndex(0);
  QComboBox* cbr = find<QComboBox>("mp3cbrbitratecom");
  EXPECT_EQ(cbr->count(), 8);
  EXPECT_EQ(cbr->currentText(), "40 kbps");
  EXPECT_EQ(find<QComboBox>("mp3minbitratecom")->currentText(), "32 kbps");
  EXPECT_EQ(find<QComboBox>("mp3maxbitratecom")->currentText(), "48 kbps");

  EXPECT_FALSE(cbr->isEnabled());
  // The bitrate list is enabled only while the cmp3cbr radio button is ticked, which unticks
  // cmp3preset.
  click("cmp3cbr");
  EXPECT_TRUE(cbr->isEnabled());
  EXPECT_FALSE(find<QAbstractButton>("cmp3preset")->isChecked());
  click("cmp3cbr");  // clicking the ticked radio button keeps it ticked
  EXPECT_TRUE(find<QAbstractButton>("cmp3cbr")->isChecked());

  // Cue format 3 renames the image to CDImage.ogg and disables ccueape2.
  find<QComboBox>("cueformatcom")->setCurrentIndex(3);
  EXPECT_EQ(find<QLineEdit>("ecuename")->text(), "CDImage.ogg");
  EXPECT_FALSE(find<QCheckBox>("ccueape2")->isEnabled());

  // Codec 1 leaves no bitrates, and the window reports it through the host's notices.
  find<QComboBox>("wmacodeccom")->setCurrentIndex(1);
  EXPECT_EQ(find<QComboBox>("wmacbrbitratecom")->count(), 0);
  EXPECT_EQ(host_.notices, std::vector<std::string>{"No Codec on this settings"});

  find<QComboBox>("equcom")->setCurrentIndex(6);  // Full Treble
  EXPECT_EQ(find<QSlider>("eq10")->value(), -90);

  QLineEdit* folder = find<QLineEdit>("efolder");
  // Focus is set so the typed key reaches the line edit. Each edit reaches both the model and the
  // host's output folder list.
  folder->setFocus();
  QTest::keyClicks(folder, "x");
  EXPECT_EQ(model_->text("efolder"), musicFolder_ + "x");
  EXPECT_EQ(host_.outputFolders.back(), musicFolder_ + "x");
}

TEST_F(OptionWindowTest, WindowMadeBeforeLoadingShowsTheLoadedSettings) {
  // The window was built in the fixture before this load, yet shows the loaded values. sample=0
  // gives the same 8 bitrates as above, and skin=4 shows "tv-b".
  writeSettings("[dsp]\nlowpassvalue=1234\n[mp3]\nsample=0\n[misc]\nskin=4\n");
  model_->load();
  window_->show();
  EXPECT_EQ(find<QSlider>("barlowcut")->value(), 1234);
  EXPECT_EQ(find<QLabel>("llowcut")->text(), "low Cut:12.34%");
  EXPECT_EQ(find<QComboBox>("mp3cbrbitratecom")->count(), 8);
  EXPECT_EQ(find<QComboBox>("skincom")->currentText(), "tv-b");
}

// In every skin, each page of the window at its size shows every caption
// whole, and each drop-down list is as wide as its longest item.
TEST_F(OptionWindowTest, EveryTextIsWholeOnEveryPageInEverySkin) {
  // Goes through skins 0 to 5. The style sheet is set for the whole application before each window
  // is made, since the window takes the skin current at its creation.
  for (int skin = 0; skin < 6; ++skin) {
    const QString name = gui::skinName(skin);
    const QString sheet = gui::loadSkin(SONDREL_BUILD_DIR "/skin", name, 0);
    ASSERT_FALSE(sheet.isEmpty()) << name.toStdString();
    qApp->setStyleSheet(sheet);
    // The program makes the window when it is first asked for, in the skin of the moment.
    Tfrmoption window(*model_);
    window.show();
    auto* pages = window.findChild<QStackedWidget*>("sPageControl1");
    ASSERT_NE(pages, nullptr);
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      // Lets the new page lay itself out, so widths and heights are final before they are
      // measured.
      QApplication::processEvents();
      const std::string where = name.toStdString() + ", page " + pages->currentWidget()->objectName().toStdString();
      for (QComboBox* box : pages->currentWidget()->findChildren<QComboBox*>()) {
        if (!box->isVisible()) continue;
        // Finds the widest item by pixel advance in the box's font. The box must be strictly wider
        // than that text.
        int longest = 0;
        QString longestText;
        for (int i = 0; i < box->count(); ++i)
          if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > longest)
            longest = box->fontMetrics().horizontalAdvance(box->itemText(i)), longestText = box->itemText(i);
        EXPECT_GT(box->width(), longest) << where << ": " << box->objectName().toStdString() << " cuts \""
                                         << longestText.toStdString() << "\"";
        // The style's own measure: the item, the frame and the arrow.
        EXPECT_GE(box->width(), box->sizeHint().width()) << where << ": " << box->objectName().toStdString();
      }
      // Hidden controls and empty captions are skipped. Any other label or button must be at least
      // its size hint in both directions.
      const auto whole = [&](QWidget* control, const QString& text) {
        if (!control->isVisible() || text.isEmpty()) return;
        EXPECT_GE(control->width(), control->sizeHint().width()) << where << ": \"" << text.toStdString() << "\"";
        EXPECT_GE(control->height(), control->sizeHint().height()) << where << ": \"" << text.toStdString() << "\"";
      };
      for (QLabel* label : pages->currentWidget()->findChildren<QLabel*>()) whole(label, label->text());
      for (QAbstractButton* button : pages->currentWidget()->findChildren<QAbstractButton*>())
        whole(button, button->text());
      for (QGroupBox* group : pages->currentWidget()->findChildren<QGroupBox*>())
        EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title())) << where;
    }
    // The push buttons sit outside the pages, so they are checked once per skin across the whole
    // window.
    for (QAbstractButton* button : window.findChildren<QPushButton*>())
      EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString() << ": " << button->text().toStdString();
  }
  // Clears the application-wide style sheet so later tests don't inherit the last skin.
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace sondrel::settings::test
