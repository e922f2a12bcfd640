// Stories that need a real desktop: an X server with a window manager, which
// decides how windows stack and sends the signals a log-out sends. Run by
// on_desktop.sh; with SONDREL_SCENARIO_SHOTS=<folder> the screen is saved
// there at the moments worth looking at.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "scenarios/desk.h"

extern char** environ;

namespace sondrel::scenario {
namespace {

namespace fs = std::filesystem;

void saveScreen(const std::string& name) {
  const QByteArray folder = qgetenv("SONDREL_SCENARIO_SHOTS");
  if (folder.isEmpty()) return;
  // Windows of another program paint in their own time.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
}

// The program's windows as the window manager stacks them, bottom first.
std::vector<unsigned long> stacking() {
  const auto listed = test::run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<unsigned long> windows;
  static const std::regex id("0x[0-9a-fA-F]+");
  for (auto it = std::sregex_iterator(listed.out.begin(), listed.out.end(), id); it != std::sregex_iterator(); ++it)
    windows.push_back(std::stoul(it->str(), nullptr, 16));
  return windows;
}

long placeOf(const std::vector<unsigned long>& windows, const QWidget& w) {
  const auto at = std::find(windows.begin(), windows.end(), static_cast<unsigned long>(w.winId()));
  return at == windows.end() ? -1 : at - windows.begin();
}

struct DesktopScenario : ::testing::Test {
  static void SetUpTestSuite() { startApplication("test_desktop"); }
};

// The split editor stays on top; a stamp beyond the end of the file is
// refused with a box that must open above the editor, where it can be seen
// and answered.
TEST_F(DesktopScenario, TheSplitEditorsRefusalIsAboveTheEditor) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through on_desktop.sh";
  Desk desk;
  desk.addFiles({test::writeToneWav(desk.scratch().file("short.wav"), 0.4, 55)});
  desk.clickRow(0);
  desk.pick("SplitAudio2");
  QWidget* editor = Desk::shownWindow("frmsplit");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(desk.waitFor([&] { return placeOf(stacking(), *editor) >= 0; })) << "the editor never mapped";
  long editorPlace = -1, boxPlace = -1;
  desk.beforeAnswering = [&](QMessageBox& box) {
    // The manager stacks a window once it is mapped; wait for that.
    desk.waitFor([&] { return placeOf(stacking(), box) >= 0; }, 3000);
    desk.waitFor([] { return false; }, 300);
    const auto windows = stacking();
    editorPlace = placeOf(windows, *editor);
    boxPlace = placeOf(windows, box);
    saveScreen("split-editor-refusal");
  };
  desk.find<QSpinBox>("medit", editor)->setValue(1);
  desk.find<QSpinBox>("sedit", editor)->setValue(59);
  desk.click("btnadd", editor);
  ASSERT_FALSE(desk.boxes().empty());
  EXPECT_EQ(desk.boxes().front().text, "time-stamp:119 > FileLength:55");
  ASSERT_GE(boxPlace, 0) << "the box never mapped";
  EXPECT_GT(boxPlace, editorPlace) << "the box opened below the split editor";
}

// The desktop program itself, started as a menu entry starts it.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& files) {
    fs::create_directories(home_.path() / "Music");
    std::vector<std::string> env = {"HOME=" + home_.path().string(), "XDG_DOCUMENTS_DIR=" + home_.file("Documents"),
                                    "QT_QPA_PLATFORM=xcb",
                                    // A sound system of SDL's own, so that SDL starts as with a device.
                                    "SDL_AUDIODRIVER=dummy", "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString()};
    if (const char* auth = getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
    std::vector<std::string> args = {(test::buildDir() / "sondrel").string()};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~RunningProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  // The id of its visible window whose title matches `title` and which is
  // wider than `minWidth` (the splash shares the main window's title); empty
  // after `seconds` without one.
  std::string window(const std::string& title, int seconds = 15, int minWidth = 0) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      const auto found = test::run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_), "--name", title});
      std::istringstream ids(found.out);
      for (std::string id; std::getline(ids, id);) {
        const auto geometry = test::run({"xdotool", "getwindowgeometry", id}).out;
        const auto at = geometry.find("Geometry: ");
        if (at != std::string::npos && std::stoi(geometry.substr(at + 10)) > minWidth) return id;
      }
    }
    return {};
  }
  // Sends `signal`; the exit status once the program ended within `seconds`,
  // or -1 when it still runs.
  int endWith(int signal, int seconds = 8) {
    kill(pid_, signal);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  test::TempDir home_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// SIGTERM (a log-out, `kill`) and SIGINT (Ctrl-C) close the program as
// closing its window does, also while the modal options window is open.
struct Ending {
  const char* name;
  int signal;
  bool optionsOpen;
  friend void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }
};

class SignalScenario : public DesktopScenario, public ::testing::WithParamInterface<Ending> {};

TEST_P(SignalScenario, TheSignalClosesTheProgram) {
  RunningProgram program({test::fixture("lossless.flac")});
  ASSERT_TRUE(program.started());
  const std::string main = program.window("^Sondrel$", 15, 400);
  ASSERT_FALSE(main.empty()) << "the main window never showed";
  if (GetParam().optionsOpen) {
    // Preference > Options from the keyboard, as a person might; again when
    // the keys came before the menu bar was ready for them.
    std::string options;
    for (int attempt = 0; attempt < 3 && options.empty(); ++attempt) {
      test::run({"xdotool", "windowactivate", "--sync", main});
      test::run({"xdotool", "key", "--clearmodifiers", "alt+p"});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      test::run({"xdotool", "key", "Return"});
      options = program.window("^Options", 3);
    }
    ASSERT_FALSE(options.empty()) << "the options window never showed";
  }
  saveScreen(std::string("before-") + GetParam().name);
  EXPECT_EQ(program.endWith(GetParam().signal), 0) << "-1: the program ignored the signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalScenario,
                         ::testing::Values(Ending{"Term", SIGTERM, false}, Ending{"Interrupt", SIGINT, false},
                                           Ending{"TermWithOptionsOpen", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sondrel::scenario
