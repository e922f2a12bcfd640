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
#include <cmath>
#include <map>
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

// Where a window of another program is on the screen: x, y, width, height.
QRect geometryOf(const std::string& window) {
  const auto shell = test::run({"xdotool", "getwindowgeometry", "--shell", window}).out;
  std::map<std::string, int> values;
  std::istringstream lines(shell);
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// The check boxes and radio rings a person sees in `area` of a screenshot:
// small square outlines (11 to 22 pixels a side, one colour standing out 2.5:1
// from what is around it, most of their inside left open), found as the
// connected pieces of such colour. Letters are smaller; icons are not here.
int outlinesSeen(const QImage& screen, const QRect& area) {
  const QRect r = area & screen.rect();
  const int w = r.width(), h = r.height();
  std::vector<char> ink(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // What is around a pixel: the colour most of its row's stretch has.
      std::map<QRgb, int> around;
      for (int dx = -12; dx <= 12; ++dx)
        if (x + dx >= 0 && x + dx < w) ++around[screen.pixel(r.x() + x + dx, r.y() + y)];
      const QRgb ground = std::max_element(around.begin(), around.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
      const QColor here = screen.pixelColor(r.x() + x, r.y() + y);
      const auto lum = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
      };
      const double a = lum(here), b = lum(QColor(ground));
      ink[static_cast<size_t>(y) * w + x] = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 2.5;
    }
  int outlines = 0;
  std::vector<char> seen(ink.size(), 0);
  for (int start = 0; start < w * h; ++start) {
    if (!ink[static_cast<size_t>(start)] || seen[static_cast<size_t>(start)]) continue;
    std::vector<int> stack{start};
    seen[static_cast<size_t>(start)] = 1;
    int count = 0, left = w, right = 0, top = h, bottom = 0;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++count;
      const int x = at % w, y = at / w;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t n = static_cast<size_t>(ny) * w + nx;
        if (ink[n] && !seen[n]) seen[n] = 1, stack.push_back(static_cast<int>(n));
      }
    }
    const int bw = right - left + 1, bh = bottom - top + 1;
    if (bw >= 11 && bh >= 11 && bw <= 22 && bh <= 22 && std::abs(bw - bh) <= 2 && count <= 0.6 * bw * bh) ++outlines;
  }
  return outlines;
}

// The real program on a real desktop, as a person sees it on the screen:
// the options window opens from its key over the middle of the main window,
// and its first page shows a box for each of its four check boxes, ticked or
// not ("Verify lossless output" is not).
TEST_F(DesktopScenario, ThePersonSeesEveryCheckBoxOfTheRealProgram) {
  RunningProgram program({test::fixture("lossless.flac"), test::fixture("cbr.mp3")});
  ASSERT_TRUE(program.started());
  const std::string main = program.window("^Sondrel$", 15, 400);
  ASSERT_FALSE(main.empty()) << "the main window never showed";
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect mainArea = geometryOf(main);
  EXPECT_TRUE(screen.contains(mainArea)) << "the main window leaves the screen";
  saveScreen("real-main");

  std::string options;
  for (int attempt = 0; attempt < 3 && options.empty(); ++attempt) {
    test::run({"xdotool", "windowactivate", "--sync", main});
    test::run({"xdotool", "key", "--clearmodifiers", "ctrl+comma"});
    options = program.window("^Options", 3);
  }
  ASSERT_FALSE(options.empty()) << "Ctrl+, did not open the options window";
  const QRect optionsArea = geometryOf(options);
  EXPECT_LE((optionsArea.center() - mainArea.center()).manhattanLength(), 60) << "the options window is off centre";
  // Looked at again while the window may still be painting, for a few seconds.
  int boxes = 0;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       boxes < 4 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(300))) {
    const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    boxes = outlinesSeen(seen, optionsArea);
  }
  saveScreen("real-options");
  std::printf("boxes seen in the options window: %d\n", boxes);
  EXPECT_GE(boxes, 4) << "a check box of the Output page cannot be seen";
  test::run({"xdotool", "key", "Escape"});
  EXPECT_EQ(program.endWith(SIGTERM), 0);
}

}  // namespace
}  // namespace sondrel::scenario
