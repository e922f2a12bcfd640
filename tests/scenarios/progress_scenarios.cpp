// The progress window of a three-file batch as a person reads it while it
// runs: its caption whole, the files done of the total, the speed against
// real time, the time left, and, when files convert side by side, which ones.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

// What the window showed at one moment.
struct Look {
  QString caption, file, files, speed, left;
  int width = 0;
};

struct ProgressScenario : ::testing::TestWithParam<int> {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;

  // Converts the three files to MP3, looking at the window all the while.
  std::vector<Look> convertWatching() {
    // The last file is the longest: with two at once, the first two may end
    // together, and the last then runs alone long enough to be read.
    for (const auto& [name, seconds] : {std::pair{"one.wav", 40}, {"two.wav", 40}, {"three.wav", 120}})
      desk.session().fileList().addFile(test::writeToneWav(desk.scratch().file(name), 0.3, seconds));
    desk.session().settings().setText("efolder", desk.scratch().file("out"));
    std::vector<Look> looks;
    QTimer eye;
    eye.setInterval(0);
    QObject::connect(&eye, &QTimer::timeout, [&] {
      QWidget* window = Desk::shownWindow("frmenc");
      if (!window) return;
      const auto text = [window](const char* name) {
        auto* label = window->findChild<QLabel*>(name);
        return label ? label->text() : QString();
      };
      looks.push_back({window->windowTitle(), text("lname"), text("lfiles"), text("lspeed"), text("lleft"),
                       window->width()});
    });
    eye.start();
    desk.pick("Converttomp32");
    desk.waitFor([] { return false; }, 1200);  // the used time ticks to completion
    eye.stop();
    return looks;
  }
};

TEST_P(ProgressScenario, TheWindowSaysHowFarTheBatchIsAndHowLongIsLeft) {
  const int jobs = GetParam();
  desk.session().settings().setNumber("spinjobs", jobs);
  const std::vector<Look> looks = convertWatching();
  ASSERT_FALSE(looks.empty()) << "the progress window never showed";
  const QRegularExpression clock("^Time left:\\d\\d:\\d\\d$");
  const QRegularExpression speed("^Speed:\\d+(\\.\\d)?x$");
  bool oneOfThree = false, timeLeftMidway = false, namedTogether = false;
  for (const Look& look : looks) {
    if (look.files == "Files done:1 of 3") oneOfThree = true;
    // Once some audio has gone through, the time left and the speed are told.
    const bool midway = look.files == "Files done:1 of 3" || look.files == "Files done:2 of 3";
    if (midway && clock.match(look.left).hasMatch() && speed.match(look.speed).hasMatch()) timeLeftMidway = true;
    if (look.file.startsWith("Convert Files:") && look.file.count(".wav") >= 2) namedTogether = true;
  }
  // Two files side by side may well end at the same moment.
  if (jobs == 1) EXPECT_TRUE(oneOfThree) << "never read 1 of 3";
  EXPECT_TRUE(timeLeftMidway) << "no time left or speed while the batch ran";
  EXPECT_EQ(looks.back().files, "Files done:3 of 3");
  EXPECT_EQ(looks.back().left, "Time left:00:00");
  if (jobs > 1) EXPECT_TRUE(namedTogether) << "the files converting side by side were not named";

  // The caption, in a bold face as a title bar draws it, with room for the
  // title bar's buttons: the window is wide enough for it.
  EXPECT_EQ(looks.back().caption, "Convert Audio Files to MP3 Files");
  QFont title = QApplication::font();
  title.setBold(true);
  const int needed = QFontMetrics(title).horizontalAdvance(looks.back().caption) + 150;
  EXPECT_GE(looks.back().width, std::min(needed, QApplication::primaryScreen()->availableGeometry().width() - 16));
}

INSTANTIATE_TEST_SUITE_P(OneAtATimeAndSideBySide, ProgressScenario, ::testing::Values(1, 2));

}  // namespace
}  // namespace sondrel::scenario
