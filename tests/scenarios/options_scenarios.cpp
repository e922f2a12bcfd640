// Stories that pass through the options window: what is set there must reach
// the rest of the program, also after the window has been opened once.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "audio/engine.h"
#include "playback/player.h"
#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

struct OptionsScenario : ::testing::Test {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;

  // Opens Options with the tool button, shows the page of tree node
  // `page`, lets `change` work on the window, and closes it with "&Ok".
  void inOptions(const char* page, const std::function<void(QWidget&)>& change) {
    bool shown = false;
    desk.whenShown("frmoption", [&, this](QWidget& options) {
      shown = true;
      auto* tree = desk.find<QTreeWidget>("treeopt", &options);
      const auto nodes = tree->findItems(page, Qt::MatchExactly | Qt::MatchRecursive);
      ASSERT_EQ(nodes.size(), 1) << page;
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(nodes.front()).center());
      change(options);
      desk.click("sButton2", &options);
    });
    desk.click("btnoption");
    ASSERT_TRUE(shown) << "the options window did not show";
    ASSERT_EQ(Desk::shownWindow("frmoption"), nullptr);
  }
};

// Options, a new output folder typed in, OK; Convert to MP3: the file is in
// the new folder, which the status bar names.
TEST_F(OptionsScenario, ANewOutputFolderIsWhereTheNextConversionWrites) {
  const std::string source = test::writeToneWav(desk.scratch().file("song.wav"), 0.4, 2);
  desk.addFiles({source});
  const fs::path chosen = desk.scratch().path() / "chosen";
  inOptions("Output", [&](QWidget& options) {
    auto* folder = desk.find<QLineEdit>("efolder", &options);
    folder->selectAll();
    QTest::keyClicks(folder, QString::fromStdString(chosen.string() + "/"));
  });
  EXPECT_EQ(desk.panel(2).toStdString(), "Output Folder:" + chosen.string() + "/");
  desk.pick("Converttomp32");
  ASSERT_TRUE(desk.waitFor([&] { return desk.panel(0) == "Convert Completed"; })) << desk.panel(0).toStdString();
  EXPECT_TRUE(fs::exists(chosen / "song.mp3"));
  EXPECT_FALSE(fs::exists(desk.session().folders().music + "song.mp3")) << "the conversion went to the old folder";
  desk.click("btnok", Desk::shownWindow("frmenc"));
}

// A tone plays; Options, DSP, High Pass ticked, OK: what is heard from then
// on has lost the tone (the filter passes only the top half of the band).
TEST_F(OptionsScenario, TickingHighPassWhilePlayingIsHeard) {
  const std::string source = test::writeToneWav(desk.scratch().file("tone.wav"), 0.5, 10);
  desk.addFiles({source});
  desk.session().settings().setCheck("cnorm", false);
  desk.clickRow(0);
  desk.click("btnplay");
  ASSERT_EQ(desk.session().player().state(), playback::PlayState::Playing);
  desk.listen(20);
  const double before = desk.loudness(0);
  ASSERT_GT(before, 0.2);
  inOptions("DSP", [&](QWidget& options) { desk.click("chighpass", &options); });
  ASSERT_TRUE(desk.session().settings().check("chighpass"));
  // A block or two may have left the player before the tick.
  desk.listen(4);
  const size_t from = desk.speakers().heard().size();
  desk.listen(20);
  EXPECT_LT(desk.loudness(from), before / 20) << "before " << before;
}

// Options, Misc, the sound font picked with the browse button: MIDI files
// are rendered with it from then on.
TEST_F(OptionsScenario, ASoundFontPickedByBrowsingIsLoaded) {
  const std::string font = desk.scratch().file("mine.sf2");
  fs::copy_file("/usr/share/sounds/sf2/TimGM6mb.sf2", font);
  ASSERT_NE(desk.session().engine().soundFont(), font);
  bool picked = false;
  inOptions("Misc", [&](QWidget& options) {
    desk.whenShown(
        [] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QFileDialog*>(w)) return w;
          return static_cast<QWidget*>(nullptr);
        },
        [&](QWidget& dialog) {
          picked = true;
          Desk::chooseFile(dialog, font);
        });
    desk.click("esf2browse", &options);
  });
  ASSERT_TRUE(picked) << "no file dialog showed";
  EXPECT_EQ(desk.session().settings().text("esf2"), font);
  EXPECT_EQ(desk.session().engine().soundFont(), font);
}

}  // namespace
}  // namespace sondrel::scenario
