// Stories of conversions seen to their end: the progress window when a file
// fails on the way, a "Convert to CUE" that cannot start, and the cue sheet
// written for the tracks of a sheet.
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "scenarios/desk.h"
#include "settings/settings_model.h"

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool containsText(const std::vector<Box>& boxes, const std::string& text) {
  for (const Box& b : boxes)
    if (b.text.find(text) != std::string::npos) return true;
  return false;
}

// A program folder whose encoders are the real ones, except an MP3 encoder
// that gives up partway through any output whose name says "fails": it reads
// some of the audio, as slowly as an encoder would, then quits with an error,
// as a full disk or a crash would.
class ProgramWithFailingEncoder {
 public:
  ProgramWithFailingEncoder() {
    const fs::path bin = folder_.path() / "bin";
    fs::create_directories(bin);
    for (const auto& entry : fs::directory_iterator(test::buildDir() / "bin"))
      if (entry.path().filename() != "lame") fs::create_symlink(fs::canonical(entry.path()), bin / entry.path().filename());
    fs::create_directory_symlink(test::buildDir() / "skin", folder_.path() / "skin");
    const std::string lame = fs::canonical(test::buildDir() / "bin" / "lame").string();
    test::writeFile((bin / "lame").string(),
                    "#!/bin/sh\n"
                    "case \"$*\" in\n"
                    "  *fails*)\n"
                    "    # At an encoder's pace: 3 MB in 30 steps, then the error.\n"
                    "    for step in $(seq 30); do head -c 100000 > /dev/null; sleep 0.02; done\n"
                    "    exit 1 ;;\n"
                    "esac\n"
                    "exec '" + lame + "' \"$@\"\n");
    fs::permissions(bin / "lame", fs::perms::owner_all);
  }
  std::string path() const { return folder_.path().string(); }

 private:
  test::TempDir folder_;
};

struct FailingFileScenario : ::testing::TestWithParam<int> {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  ProgramWithFailingEncoder program;
  Desk desk{program.path()};
};

// Three files to MP3, the last of which the encoder gives up on midway: the
// error is shown, and the window still completes, offers OK and hands the
// main window back; the two good files are there, the failed one is not.
TEST_P(FailingFileScenario, TheLastOfThreeFilesFailsMidwayAndTheWindowCompletes) {
  // The third is long and fails late, so that with two at a time it still
  // runs alone at the end, its share shown on the total bar when it fails.
  desk.addFiles({test::writeToneWav(desk.scratch().file("first.wav"), 0.4, 2),
                 test::writeToneWav(desk.scratch().file("second.wav"), 0.4, 2),
                 test::writeToneWav(desk.scratch().file("third-fails.wav"), 0.4, 30)});
  const fs::path out = desk.scratch().path() / "out";
  desk.session().settings().setText("efolder", out.string() + "/");
  desk.session().settings().setNumber("spinjobs", GetParam());
  desk.pick("Converttomp32");
  EXPECT_TRUE(containsText(desk.boxes(), "Encoder Write Data Error"));
  ASSERT_TRUE(desk.waitFor([&] { return desk.panel(0) == "Convert Completed"; }, 4000))
      << "status: " << desk.panel(0).toStdString();
  QWidget* progress = Desk::shownWindow("frmenc");
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(desk.find<QPushButton>("btnok", progress)->isEnabled());
  EXPECT_FALSE(desk.find<QPushButton>("btncancel", progress)->isEnabled());
  desk.click("btnok", progress);
  EXPECT_EQ(Desk::shownWindow("frmenc"), nullptr);
  EXPECT_TRUE(desk.window().isEnabled());
  EXPECT_TRUE(fs::exists(out / "first.mp3"));
  EXPECT_TRUE(fs::exists(out / "second.mp3"));
  EXPECT_FALSE(fs::exists(out / "third-fails.mp3"));
}

INSTANTIATE_TEST_SUITE_P(OneAtATimeAndAllAtOnce, FailingFileScenario, ::testing::Values(1, 2),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

struct ConversionScenario : ::testing::Test {
  static void SetUpTestSuite() { startApplication("test_scenarios"); }
  Desk desk;
  fs::path out = desk.scratch().path() / "out";

  void convertedAndClosed(const char* item) {
    desk.pick(item);
    ASSERT_TRUE(desk.waitFor([&] { return desk.panel(0) == "Convert Completed"; })) << desk.panel(0).toStdString();
    desk.click("btnok", Desk::shownWindow("frmenc"));
  }
};

// After a good conversion, "Convert to CUE" with multi-track output that
// cannot start writes no sheet: the sheet would list the files of the
// conversion before.
struct RefusedCue {
  const char* name;
  // Makes the command refuse; returns how the only message it may show begins.
  std::function<std::string(Desk&, const fs::path& out)> refuse;
  friend void PrintTo(const RefusedCue& c, std::ostream* os) { *os << c.name; }
};

class RefusedCueScenario : public ConversionScenario, public ::testing::WithParamInterface<RefusedCue> {};

TEST_P(RefusedCueScenario, ARefusedMultiTrackConvertToCueWritesNoSheet) {
  desk.addFiles({test::writeToneWav(desk.scratch().file("one.wav"), 0.4, 1),
                 test::writeToneWav(desk.scratch().file("two.wav"), 0.4, 1)});
  desk.session().settings().setText("efolder", out.string() + "/");
  convertedAndClosed("Converttomp32");
  ASSERT_TRUE(fs::exists(out / "one.mp3"));
  desk.session().settings().setCheck("ccuemfile", true);
  const std::string message = GetParam().refuse(desk, out);
  const size_t boxesBefore = desk.boxes().size();
  desk.pick("ConverttoCUE1");
  desk.waitFor([] { return false; }, 200);
  std::vector<std::string> shown;
  for (size_t i = boxesBefore; i < desk.boxes().size(); ++i) shown.push_back(desk.boxes()[i].text);
  ASSERT_EQ(shown.size(), 1u) << "one message, why the command cannot start";
  EXPECT_EQ(shown[0].substr(0, message.size()), message);
  for (const auto& entry : fs::recursive_directory_iterator(desk.scratch().path()))
    EXPECT_NE(entry.path().extension(), ".cue") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedCueScenario,
    ::testing::Values(
        RefusedCue{"WmaWithoutCodec",
                   [](Desk& desk, const fs::path&) {
                     settings::SettingsModel& s = desk.session().settings();
                     s.setList("cueformatcom", 2);
                     s.setList("wmacodeccom", 1);  // "WMA Pro": no rates to encode with
                     return std::string("No Codec on this settings");
                   }},
        RefusedCue{"FolderThatCannotBeMade",
                   [](Desk& desk, const fs::path& out) {
                     // A folder inside a file can never be made.
                     test::writeFile((out / "a-file").string(), "x");
                     const std::string folder = (out / "a-file" / "sub").string() + "/";
                     desk.session().settings().setText("efolder", folder);
                     return "Cannot create " + folder;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The tracks of a cue sheet converted with "Convert to CUE": the sheet
// written for them names the disc they came from, not placeholders.
class SourceSheetScenario : public ConversionScenario, public ::testing::WithParamInterface<bool> {};

TEST_P(SourceSheetScenario, TheWrittenSheetKeepsTheSourceSheetsDisc) {
  test::writeToneWav(desk.scratch().file("live.wav"), 0.4, 9);
  const std::string cue = desk.scratch().file("live.cue");
  test::writeFile(cue,
                  "REM GENRE \"Progressive Rock\"\r\n"
                  "REM DATE 1999\r\n"
                  "PERFORMER \"The Band\"\r\n"
                  "TITLE \"Live at Home\"\r\n"
                  "FILE \"live.wav\" WAVE\r\n"
                  "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
                  "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    PERFORMER \"Guest\"\r\n    INDEX 01 00:03:00\r\n"
                  "  TRACK 03 AUDIO\r\n    TITLE \"Closing\"\r\n    INDEX 01 00:06:00\r\n");
  desk.addFiles({cue});
  ASSERT_EQ(desk.session().fileList().rowCount(), 3);
  settings::SettingsModel& s = desk.session().settings();
  s.setText("efolder", out.string() + "/");
  s.setList("cueformatcom", 0);  // WAV
  s.setCheck("ccueape2", false);
  s.setCheck("ccuemfile", GetParam());
  convertedAndClosed("ConverttoCUE1");
  const auto lines = linesOf(out / "CDImage.cue");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"REM COMMENT \"Sondrel\"", "REM DATE 1999", "REM GENRE \"Progressive Rock\"",
                                      "PERFORMER \"The Band\"", "TITLE \"Live at Home\""}));
  // The tracks keep their own titles, and the guest's performer line.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    TITLE \"Middle\""), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    PERFORMER \"Guest\""), lines.end());
}

INSTANTIATE_TEST_SUITE_P(ImageAndMultiTrack, SourceSheetScenario, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "multiTrack" : "image"); });

}  // namespace
}  // namespace sondrel::scenario
