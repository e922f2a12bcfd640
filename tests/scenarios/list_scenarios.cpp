// Stories of the file list with the windows around it: the list's pop-up
// menu, and rows taken away while the cut view or the split editor holds them.
#include <QAction>
#include <QApplication>
#include <filesystem>

#include "playback/player.h"
#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;
using playback::PlayState;

// After the list's pop-up menu opened on no row, each way to play or to see
// a row's properties still works on the row selected next.
struct Way {
  const char* name;
  std::function<void(Desk&)> use;
  std::function<bool(Desk&)> worked;
  friend void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }
};

struct AfterMenuOnNoRow : ::testing::TestWithParam<Way> {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;
};

TEST_P(AfterMenuOnNoRow, PlayAndPropertyStillWork) {
  desk.addFiles({test::writeToneWav(desk.scratch().file("tone.wav"), 0.4, 3)});
  desk.rightClickBelowRows();
  desk.clickRow(0);
  GetParam().use(desk);
  EXPECT_TRUE(GetParam().worked(desk)) << GetParam().name << " did nothing";
}

bool playing(Desk& desk) { return desk.session().player().state() == PlayState::Playing; }

// Opens the property window with `use` and closes it again; true when it showed.
bool propertyWindowShows(Desk& desk, const std::function<void()>& use) {
  bool shown = false;
  desk.whenShown("frmprop", [&](QWidget& w) {
    shown = true;
    w.close();
  });
  use();
  return shown;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AfterMenuOnNoRow,
    ::testing::Values(Way{"PlayButton", [](Desk& d) { d.click("btnplay"); }, playing},
                      Way{"DoubleClick", [](Desk& d) { d.doubleClickRow(0); }, playing},
                      Way{"PropertyButton", [](Desk&) {},
                          [](Desk& d) { return propertyWindowShows(d, [&d] { d.click("btnprop"); }); }},
                      Way{"EditMenuProperty", [](Desk&) {},
                          [](Desk& d) { return propertyWindowShows(d, [&d] { d.pick("Property2"); }); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut view or the split editor holds a row; the row goes with Delete or
// with Clear File List. The view lets go of it: the split editor closes, and
// the next "Convert to WAVE" converts the next file whole, not the cut or
// split of a row that is gone.
struct HeldRowGoes {
  const char* held;     // "cut" or "split"
  const char* command;  // the menu item that takes the row away
  friend void PrintTo(const HeldRowGoes& h, std::ostream* os) { *os << h.held << " then " << h.command; }
};

struct HeldRowScenario : ::testing::TestWithParam<HeldRowGoes> {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;
};

TEST_P(HeldRowScenario, TheViewLetsGoAndTheNextFileConvertsWhole) {
  const HeldRowGoes& p = GetParam();
  desk.addFiles({test::writeToneWav(desk.scratch().file("held.wav"), 0.4, 4)});
  const fs::path out = desk.scratch().path() / "out";
  desk.session().settings().setText("efolder", out.string() + "/");
  desk.clickRow(0);
  if (std::string(p.held) == "cut") {
    desk.pick("cutaudio2");
    ASSERT_TRUE(desk.waitFor([&] { return playing(desk); })) << "the scanned row never played";
    desk.dragOnBar(100, 200);
  } else {
    desk.pick("SplitAudio2");
    ASSERT_NE(Desk::shownWindow("frmsplit"), nullptr);
  }
  desk.clickRow(0);
  desk.pick(p.command);
  ASSERT_EQ(desk.session().fileList().rowCount(), 0);
  EXPECT_EQ(Desk::shownWindow("frmsplit"), nullptr) << "the split editor stays open on a row that is gone";

  const std::string next = test::writeToneWav(desk.scratch().file("next.wav"), 0.3, 2);
  desk.addFiles({next});
  desk.pick("ConverttoWAVE2");
  ASSERT_TRUE(desk.waitFor([&] { return desk.panel(0) == "Convert Completed"; }, 3000))
      << "nothing converted; status: " << desk.panel(0).toStdString();
  ASSERT_TRUE(fs::exists(out / "next.wav"));
  EXPECT_EQ(test::ffmpegDecode((out / "next.wav").string(), "s16le").size(), test::ffmpegDecode(next, "s16le").size());
  EXPECT_FALSE(fs::exists(out / "Track1.wav"));
}

INSTANTIATE_TEST_SUITE_P(Views, HeldRowScenario,
                         ::testing::Values(HeldRowGoes{"cut", "DeleteFile1"}, HeldRowGoes{"cut", "ClearFileList1"},
                                           HeldRowGoes{"split", "DeleteFile1"},
                                           HeldRowGoes{"split", "ClearFileList1"}),
                         [](const auto& info) { return std::string(info.param.held) + "_" + info.param.command; });

}  // namespace
}  // namespace sondrel::scenario
