// The installed copy: this build installed into a scratch prefix with
// `cmake --install`, its programs run from another folder, and the desktop
// entry, icon and manual page checked with the tools that read them.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "session/folders.h"
#include "shell/extensions.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

struct Installed : ::testing::Test {
  TempDir prefix;
  TempDir elsewhere;  // working folder and home of the installed programs
  fs::path savedWorkingFolder = fs::current_path();
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

  void SetUp() override {
    const ProcessResult r =
        run({SONDREL_CMAKE_COMMAND, "--install", buildDir().string(), "--prefix", prefix.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    setenv("HOME", elsewhere.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (elsewhere.path() / ".config").c_str(), 1);
    fs::current_path(elsewhere.path());
  }
  void TearDown() override {
    fs::current_path(savedWorkingFolder);
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }

  fs::path at(const fs::path& relative) const { return prefix.path() / relative; }
  fs::path encoderFolder() const { return (at("bin") / SONDREL_INSTALLED_ENCODER_FOLDER).lexically_normal(); }
  fs::path dataFolder() const { return (at("bin") / SONDREL_INSTALLED_DATA_FOLDER).lexically_normal(); }

  ProcessResult convert(const std::string& format) {
    const fs::path out = elsewhere.path() / ("to-" + format);
    return run({at("bin/sondrel-cli").string(), "convert", "--to", format, "--out", out.string(),
                fixture("lossless.flac")});
  }
};

TEST_F(Installed, TheCliConvertsWithTheEncoderProgramsInstalledBesideIt) {
  // The source: 3 s of 44.1 kHz stereo, 16 bits.
  const size_t sourceBytes = ffmpegDecode(fixture("lossless.flac"), "s16le").size();
  ASSERT_GT(sourceBytes, 0u);
  for (const std::string format : {"mp3", "flac"}) {
    SCOPED_TRACE(format);
    const ProcessResult r = convert(format);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string output = trimmed(r.out);
    ASSERT_TRUE(fs::exists(output)) << r.out;
    EXPECT_EQ(ffprobeStream(output, "codec_name"), format);
    const size_t decodedBytes = ffmpegDecode(output, "s16le").size();
    // MP3 frames pad the start and end; never by as much as a tenth of a second.
    EXPECT_NEAR(static_cast<double>(decodedBytes), static_cast<double>(sourceBytes), 44100 * 4 / 10.0);
  }
  // The installed encoder is the one that runs: without it the conversion fails.
  fs::remove(encoderFolder() / "bin/flac");
  EXPECT_NE(convert("flac").exitCode, 0);
}

TEST_F(Installed, TheProgramsFindTheirEncodersSkinsAndHelpUnderThePrefix) {
  const session::Folders folders(at("bin").string(), "", "");
  EXPECT_EQ(folders.encoders, encoderFolder().string() + "/");
  EXPECT_EQ(folders.shared, dataFolder().string() + "/");
  for (const char* program : {"lame", "oggenc2", "wavpack", "mppenc", "flac", "MAC", "FAAC", "opusenc"}) {
    const fs::path path = fs::path(folders.encoders) / "bin" / program;
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
  }
  for (const char* skin : {"beijing", "darkglass", "macos2", "pulsar", "tv-b", "vista"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(folders.skin()) / (std::string(skin) + ".qss"))) << skin;
  EXPECT_TRUE(fs::is_regular_file(folders.help()));
  std::istringstream programs(SONDREL_INSTALLED_PROGRAMS);
  for (std::string program; programs >> program;)
    EXPECT_EQ(access(at(fs::path("bin") / program).c_str(), X_OK), 0) << program;
}

std::string desktopKey(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// The extensions sondrel takes on its command line: those of the open
// dialog's "All Support Files" that the command line does not skip.
std::vector<std::string> commandLineExtensions() {
  const std::string filter = shell::kOpenDialogFilter;
  const std::string all = filter.substr(filter.find('|') + 1, filter.find('|', filter.find('|') + 1) - filter.find('|') - 1);
  std::vector<std::string> extensions;
  std::istringstream in(all);
  for (std::string glob; std::getline(in, glob, ';');)
    if (shell::IsSupportedFile("x" + glob.substr(1))) extensions.push_back(glob.substr(1));
  return extensions;
}

// CD audio tracks are a platform gap: there are no .cda files on Linux, and a
// .cda path adds no row, so the entry offers no type for them, whatever type
// a desktop's own packages may give the extension.
const std::set<std::string> kPlatformGaps = {".cda"};

// The file types of the shared MIME database as its own package defines them
// (shared-mime-info, which every desktop has and the programs depend on):
// each type with the extensions of its simple globs ("*.flac"). Types and
// globs that other packages add (a desktop environment's) are left out, so
// what the entry promises does not change with what else is installed.
std::map<QString, std::set<std::string>> sharedDatabaseTypes() {
  std::map<QString, std::set<std::string>> types;
  const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/packages/freedesktop.org.xml");
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return types;
  QXmlStreamReader xml(&file);
  QString type;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"mime-type") type = xml.attributes().value("type").toString();
    if (xml.name() == u"glob") {
      const QString pattern = xml.attributes().value("pattern").toString().toLower();
      if (pattern.startsWith("*.") && !pattern.mid(2).contains(QRegularExpression("[*?\\[]")))
        types[type].insert(pattern.mid(1).toStdString());
    }
  }
  return types;
}

TEST_F(Installed, TheDesktopEntryValidatesAndOffersSondrelForWhatItsCommandLineAdds) {
  const fs::path entryPath = at("share/applications/sondrel.desktop");
  const ProcessResult validation = run({"desktop-file-validate", entryPath.string()});
  EXPECT_EQ(validation.exitCode, 0);
  EXPECT_EQ(validation.out + validation.err, "");

  std::ifstream file(entryPath);
  const std::string entry((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(desktopKey(entry, "Exec"), "sondrel %F");
  EXPECT_EQ(desktopKey(entry, "Icon"), "sondrel");

  const auto shared = sharedDatabaseTypes();
  ASSERT_FALSE(shared.empty()) << "no shared MIME database";
  std::set<std::string> added;
  for (const std::string& extension : commandLineExtensions())
    if (!kPlatformGaps.count(extension)) added.insert(extension);
  ASSERT_FALSE(added.empty());

  const QMimeDatabase mime;
  const QStringList offered = QString::fromStdString(desktopKey(entry, "MimeType")).split(';', Qt::SkipEmptyParts);
  ASSERT_FALSE(offered.isEmpty());
  // Every type offered is one whose files the command line adds, or a file
  // manager would open Sondrel with an empty list.
  for (const QString& name : offered) {
    const auto type = shared.find(name);
    ASSERT_NE(type, shared.end()) << name.toStdString() << " is not a type of the shared database";
    EXPECT_TRUE(std::any_of(type->second.begin(), type->second.end(),
                            [&](const std::string& extension) { return added.count(extension) > 0; }))
        << name.toStdString() << " has no extension sondrel takes";
  }
  // Every extension it adds that has a type is offered, that type or one it
  // belongs to.
  for (const std::string& extension : added) {
    bool typed = false, offeredForIt = false;
    for (const auto& [name, extensions] : shared) {
      if (!extensions.count(extension)) continue;
      typed = true;
      const QMimeType type = mime.mimeTypeForName(name);
      offeredForIt = offeredForIt || std::any_of(offered.begin(), offered.end(),
                                                 [&](const QString& o) { return type.inherits(o); });
    }
    EXPECT_TRUE(!typed || offeredForIt) << extension << " is not offered";
  }
  // The gap is real: the command line adds no row for such a file.
  for (const std::string& extension : kPlatformGaps) {
    const fs::path track = elsewhere.path() / ("Track01" + extension);
    writeFile(track.string(), std::string(44, '\0'));
    const ProcessResult listed = run({at("bin/sondrel-cli").string(), "list", track.string()});
    EXPECT_EQ(listed.out, "") << extension;
  }
}

TEST_F(Installed, TheIconAndTheManualPageSitWhereTheThemeAndManLook) {
  EXPECT_TRUE(fs::is_regular_file(at("share/icons/hicolor/scalable/apps/sondrel.svg")));
  for (const std::string size : {"48", "256"}) {
    const fs::path png = at("share/icons/hicolor/" + size + "x" + size + "/apps/sondrel.png");
    const ProcessResult probe = run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                                     "default=noprint_wrappers=1", png.string()});
    EXPECT_EQ(probe.out, "width=" + size + "\nheight=" + size + "\n") << png << probe.err;
  }

  setenv("MANPATH", at("share/man").c_str(), 1);
  const ProcessResult found = run({"man", "-w", "sondrel-cli"});
  unsetenv("MANPATH");
  EXPECT_EQ(trimmed(found.out), at("share/man/man1/sondrel-cli.1").string()) << found.err;
  const ProcessResult shown = run({"man", "--warnings", "-E", "UTF-8", "-l", at("share/man/man1/sondrel-cli.1").string()});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.err, "");
  // man justifies lines, so the blanks after the name vary.
  for (const char* command : {"list", "convert", "info", "tag", "play"})
    EXPECT_TRUE(std::regex_search(shown.out, std::regex(std::string("sondrel-cli +") + command))) << command;
}

}  // namespace
}  // namespace sondrel::test
