// Stories of a prepared cut or split: once prepared it decides what every
// "Convert to" converts, so the main window names it for as long as it holds,
// the progress window's caption says what runs, and it can be cleared.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "playback/player.h"
#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

struct PreparedScenario : ::testing::Test {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;
  fs::path out = desk.scratch().path() / "out";

  PreparedScenario() { desk.session().settings().setText("efolder", out.string() + "/"); }

  QLabel* prepared() { return desk.find<QLabel>("panelprepared"); }
  std::string preparedText() {
    QLabel* label = prepared();
    return label && label->isVisible() ? label->text().toStdString() : std::string();
  }
  // Converts with the menu item; returns the progress window's caption.
  std::string convert(const char* item) {
    desk.pick(item);
    EXPECT_TRUE(desk.waitFor([&] { return desk.panel(0) == "Convert Completed"; })) << desk.panel(0).toStdString();
    QWidget* progress = Desk::shownWindow("frmenc");
    if (!progress) return {};
    const std::string caption = progress->windowTitle().toStdString();
    desk.click("btnok", progress);
    return caption;
  }
};

// A split of a4.wav is prepared, its editor closed; a4.wav is unticked and
// other.wav ticked. The status bar names the split, "Convert to MP3" makes
// its four tracks and says so in its caption; Clear drops it, and the next
// "Convert to MP3" converts the ticked row.
TEST_F(PreparedScenario, APreparedSplitIsNamedUntilCleared) {
  desk.addFiles({test::writeToneWav(desk.scratch().file("a4.wav"), 0.4, 12),
                 test::writeToneWav(desk.scratch().file("other.wav"), 0.4, 2)});
  desk.clickRow(0);
  desk.pick("SplitAudio2");
  QWidget* editor = Desk::shownWindow("frmsplit");
  ASSERT_NE(editor, nullptr);
  for (int second : {3, 6, 9}) {
    desk.find<QSpinBox>("sedit", editor)->setValue(second);
    desk.click("btnadd", editor);
  }
  editor->close();
  EXPECT_EQ(preparedText(), "Split prepared: a4.wav, 4 tracks");
  desk.toggleCheck(0);
  ASSERT_FALSE(desk.session().fileList().row(0).checked);
  ASSERT_TRUE(desk.session().fileList().row(1).checked);

  const std::string caption = convert("Converttomp32");
  EXPECT_NE(caption.find("split of a4.wav, 4 tracks"), std::string::npos) << caption;
  for (const char* track : {"Track1.mp3", "Track2.mp3", "Track3.mp3", "Track4.mp3"})
    EXPECT_TRUE(fs::exists(out / track)) << track;
  EXPECT_FALSE(fs::exists(out / "other.mp3"));
  EXPECT_EQ(preparedText(), "Split prepared: a4.wav, 4 tracks") << "the split stays prepared";

  desk.click("btnclearprepared");
  EXPECT_EQ(preparedText(), "");
  EXPECT_EQ(convert("Converttomp32"), "Convert Audio Files to MP3 Files");
  EXPECT_TRUE(fs::exists(out / "other.mp3"));
  EXPECT_FALSE(fs::exists(out / "Track5.mp3"));
}

// A selection made in the cut view is named with its stretch, converted with
// a caption that says so, and cleared: the next command converts whole rows.
TEST_F(PreparedScenario, AFinishedCutIsNamedUntilCleared) {
  const std::string source = test::writeToneWav(desk.scratch().file("tone.wav"), 0.4, 10);
  desk.addFiles({source});
  desk.clickRow(0);
  desk.pick("cutaudio2");
  ASSERT_TRUE(desk.waitFor([&] { return desk.session().player().state() == playback::PlayState::Playing; }));
  EXPECT_EQ(preparedText(), "") << "an open cut view without a selection converts whole rows";
  desk.dragOnBar(100, 200);
  const std::string named = preparedText();
  EXPECT_EQ(named.rfind("Cut prepared: tone.wav, ", 0), 0u) << named;
  EXPECT_NE(named.find(" to "), std::string::npos) << named;
  // "Convert Invert Select Part" as the default cut action: the rest of the
  // row is what would be converted, and the notice says so at once.
  desk.session().settings().setList("cpartcom", 1);
  EXPECT_EQ(preparedText(), "Cut prepared: tone.wav, all but " + named.substr(named.find(", ") + 2));
  desk.session().settings().setList("cpartcom", 0);
  EXPECT_EQ(preparedText(), named);

  const std::string caption = convert("ConverttoWAVE2");
  EXPECT_NE(caption.find("cut of tone.wav, "), std::string::npos) << caption;
  const size_t whole = test::ffmpegDecode(source, "s16le").size();
  EXPECT_LT(test::ffmpegDecode((out / "tone.wav").string(), "s16le").size(), whole / 2);

  desk.click("btnclearprepared");
  EXPECT_EQ(preparedText(), "");
  convert("ConverttoWAVE2");
  EXPECT_EQ(test::ffmpegDecode((out / "tone.wav").string(), "s16le").size(), whole);
}

}  // namespace
}  // namespace sondrel::scenario
