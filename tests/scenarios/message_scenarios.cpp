// Every message box opens above the window the person is working in: the
// split editor's refusals above the split editor (which stays on top), a
// notice of the options above the options window, a conversion's error
// above the progress window. A box owned by a window below would open
// behind the one in front, and the program would look frozen.
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

struct Story {
  const char* name;
  std::function<void(Desk&)> play;
  std::string text;   // how the box's text begins
  std::string owner;  // the window it must open above
  friend void PrintTo(const Story& s, std::ostream* os) { *os << s.name; }
};

struct MessageScenario : ::testing::TestWithParam<Story> {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;
};

TEST_P(MessageScenario, TheBoxOpensAboveTheWindowItBelongsTo) {
  GetParam().play(desk);
  const auto& boxes = desk.boxes();
  const auto box = std::find_if(boxes.begin(), boxes.end(),
                                [](const Box& b) { return b.text.rfind(GetParam().text, 0) == 0; });
  ASSERT_NE(box, boxes.end()) << "no box \"" << GetParam().text << "\"";
  EXPECT_EQ(box->owner, GetParam().owner);
}

void stampBeyondTheEnd(Desk& desk) {
  desk.addFiles({test::writeToneWav(desk.scratch().file("short.wav"), 0.4, 55)});
  desk.clickRow(0);
  desk.pick("SplitAudio2");
  QWidget* editor = Desk::shownWindow("frmsplit");
  ASSERT_NE(editor, nullptr);
  desk.find<QSpinBox>("medit", editor)->setValue(1);
  desk.find<QSpinBox>("sedit", editor)->setValue(59);
  desk.click("btnadd", editor);
}

void wmaCodecWithoutRates(Desk& desk) {
  desk.whenShown("frmoption", [&desk](QWidget& options) {
    auto* tree = desk.find<QTreeWidget>("treeopt", &options);
    const auto wma = tree->findItems("WMA", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(wma.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(wma.front()).center());
    auto* codec = desk.find<QComboBox>("wmacodeccom", &options);
    codec->setFocus();
    QTest::keyClick(codec, Qt::Key_Down);  // "WMA Pro"
    desk.click("sButton2", &options);
  });
  desk.click("btnoption");
}

void fileGoneBeforeItsTurn(Desk& desk) {
  const std::string gone = desk.scratch().file("gone.wav");
  desk.addFiles({test::writeToneWav(desk.scratch().file("first.wav"), 0.4, 2), test::writeToneWav(gone, 0.4, 2)});
  fs::remove(gone);
  desk.session().settings().setText("efolder", desk.scratch().file("out") + "/");
  desk.session().settings().setNumber("spinjobs", 1);
  desk.pick("ConverttoWAVE2");
}

INSTANTIATE_TEST_SUITE_P(
    Stories, MessageScenario,
    ::testing::Values(Story{"SplitEditorRefusesAStamp", stampBeyondTheEnd, "time-stamp:119 > FileLength:55", "frmsplit"},
                      Story{"OptionsFindNoCodec", wmaCodecWithoutRates, "No Codec on this settings", "frmoption"},
                      Story{"ConversionMissesAFile", fileGoneBeforeItsTurn, "Not Find ", "frmenc"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sondrel::scenario
