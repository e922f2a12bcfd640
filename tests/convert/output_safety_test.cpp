// What a conversion must never do to a user's files: write over a source
// (however its path is spelled), let two outputs of one command take one
// name, leave a broken file under an output's real name, or call a failure a
// success. Real encoders, and stand-in encoder programs for the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "convert/cue_sheet_writer.h"
#include "convert/naming.h"
#include "convert/pending_output.h"
#include "convert_fixture.h"
#include "shell/cue_sheet_reader.h"
#include "support/test_support.h"

using namespace sondrel;
using namespace sondrel::convert;
using sondrel::test::ConvertFixture;
using sondrel::test::fixture;
namespace fs = std::filesystem;

namespace {

struct OutputSafety : ConvertFixture {
  // A program folder whose bin/lame is `script`; the other encoders are the real ones.
  std::unique_ptr<Converter> withLame(const std::string& script) {
    const fs::path folder = dir.path() / ("programs" + std::to_string(++programs));
    fs::create_directories(folder / "bin");
    for (const auto& entry : fs::directory_iterator(test::buildDir() / "bin"))
      if (entry.path().filename() != "lame") fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
    // `out` is the last argument, the file to write.
    test::writeFile((folder / "bin/lame").string(), "#!/bin/sh\nfor out; do :; done\n" + script);
    fs::permissions(folder / "bin/lame", fs::perms::owner_all);
    return makeConverter(folder.string() + "/");
  }
  // The real lame, for a stand-in that only misbehaves sometimes.
  std::string realLame() const { return fs::canonical(test::buildDir() / "bin/lame").string(); }

  // Names in the output folder that are nobody's output: temporaries left behind.
  std::vector<std::string> hiddenLeftovers(const std::string& folder) const {
    std::vector<std::string> hidden;
    for (const auto& name : test::namesIn(folder))
      if (name.front() == '.') hidden.push_back(name);
    return hidden;
  }
  int programs = 0;
};

// Every output the command printed is a file of its own, and every source is
// untouched.
void expectDistinctOutputs(const Converter& converter) {
  std::set<ino_t> inodes;
  for (const auto& output : converter.outputs()) {
    struct stat st {};
    ASSERT_EQ(stat(output.c_str(), &st), 0) << output;
    EXPECT_TRUE(inodes.insert(st.st_ino).second) << output << " is another output too";
  }
}

TEST_F(OutputSafety, AFolderConvertedIntoItselfKeepsEveryOriginal) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    const std::string folder = dir.file("music" + std::to_string(jobs)) + "/";
    fs::create_directories(folder);
    fs::copy_file(fixture("sweep20.wav"), folder + "a.wav");
    fs::copy_file(fixture("cbr.mp3"), folder + "a.mp3");
    fs::copy_file(fixture("lossless.flac"), folder + "b.flac");
    const auto before = test::readFile(folder + "a.mp3");
    list.clear();
    list.addFolderFiles(folder, false);
    ASSERT_EQ(list.rowCount(), 3);
    settings.setNumber("spinjobs", jobs);
    settings.setCheck("coverwrite", true);
    converter->setOutputFolder(folder);
    converter->ConvertChecked(OutputFormat::Mp3);
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    EXPECT_EQ(test::readFile(folder + "a.mp3"), before);
    EXPECT_EQ(converter->outputs(), (std::vector<std::string>{folder + "a_1.mp3", folder + "a_2.mp3", folder + "b.mp3"}));
    expectDistinctOutputs(*converter);
    EXPECT_EQ(test::readFile(folder + "a.wav"), test::readFile(fixture("sweep20.wav")));
  }
}

TEST_F(OutputSafety, ASourceReachedThroughALinkIsNeverWrittenOver) {
  settings.setCheck("coverwrite", true);
  const std::string music = dir.file("music") + "/";
  fs::create_directories(music);
  fs::copy_file(fixture("sweep20.wav"), music + "a.wav");
  fs::copy_file(fixture("s16_22050_1.wav"), music + "h.wav");
  const auto a = test::readFile(music + "a.wav");
  const auto h = test::readFile(music + "h.wav");
  // The same files under other names: a folder link and a hard link.
  fs::create_directory_symlink(music, dir.file("linked"));
  fs::create_directories(dir.file("elsewhere"));
  fs::create_hard_link(music + "h.wav", dir.file("elsewhere/h.wav"));
  list.addFile(dir.file("linked/a.wav"));
  list.addFile(dir.file("elsewhere/h.wav"));
  converter->setOutputFolder(music);
  converter->ConvertChecked(OutputFormat::Wav);
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  EXPECT_EQ(converter->outputs(), (std::vector<std::string>{music + "a_1.wav", music + "h_1.wav"}));
  EXPECT_EQ(test::readFile(music + "a.wav"), a);
  EXPECT_EQ(test::readFile(music + "h.wav"), h);
  EXPECT_EQ(fs::hard_link_count(music + "h.wav"), 2u);
}

// A link standing where an output goes is replaced (or stepped over), never
// written through: its target may be anything of the user's.
TEST_F(OutputSafety, ALinkAtTheOutputsNameIsNeverFollowed) {
  const std::string victim = dir.file("victim.txt");
  const std::string source = copy("lossless.flac", "song.flac");
  list.addFile(source);
  fs::create_directories(outDir);
  for (bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite);
    test::writeFile(victim, "precious");
    fs::remove(outDir + "song.mp3");
    fs::remove(outDir + "song_1.mp3");
    fs::create_symlink(victim, outDir + "song.mp3");
    settings.setCheck("coverwrite", overwrite);
    list.selectAll();
    converter->ConvertChecked(OutputFormat::Mp3);
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    const std::string expected = outDir + (overwrite ? "song.mp3" : "song_1.mp3");
    EXPECT_EQ(converter->outputs(), std::vector<std::string>{expected});
    EXPECT_FALSE(fs::is_symlink(expected));
    EXPECT_EQ(test::ffprobeStream(expected, "codec_name"), "mp3");
    EXPECT_EQ(test::readFile(victim), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  }
  // A link that leads to a source of the command is one of the user's files.
  fs::remove(outDir + "song.mp3");
  fs::create_symlink(source, outDir + "song.flac");
  settings.setCheck("coverwrite", true);
  converter->ConvertChecked(OutputFormat::Flac);
  EXPECT_EQ(converter->outputs(), std::vector<std::string>{outDir + "song_1.flac"});
  EXPECT_TRUE(fs::is_symlink(outDir + "song.flac"));
}

// "Always overwrite" means files that were there before the command: two
// sources of one name never share an output, whatever the number of jobs.
TEST_F(OutputSafety, SourcesOfOneNameGetAnOutputEach) {
  settings.setCheck("coverwrite", true);
  fs::create_directories(dir.file("one"));
  fs::create_directories(dir.file("two"));
  for (const auto& [name, as] : std::vector<std::pair<std::string, std::string>>{
           {"lossless.flac", "one/01 - Intro.flac"}, {"sweep20.flac", "two/01 - Intro.flac"},
           {"s16_22050_1.wav", "one/s1.wav"}, {"lossless.flac", "one/s1.flac"}})
    list.addFile(copy(name, as));
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    settings.setNumber("spinjobs", jobs);
    converter->setOutputFolder(dir.file("out" + std::to_string(jobs)) + "/");
    list.selectAll();
    converter->ConvertChecked(OutputFormat::Mp3);
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    ASSERT_EQ(converter->outputs().size(), 4u);
    expectDistinctOutputs(*converter);
    EXPECT_EQ(test::namesIn(dir.file("out" + std::to_string(jobs))),
              (std::vector<std::string>{"01 - Intro.mp3", "01 - Intro_1.mp3", "s1.mp3", "s1_1.mp3"}));
  }
}

// The disc image and its sheet written into the folder of the image they
// came from: the source image and sheet stay as they were.
TEST_F(OutputSafety, ADiscImageIntoItsSourcesFolderKeepsTheSourceImageAndSheet) {
  struct Case {
    const char* image;  // the source image's name
    int format;         // cueformatcom: 0 WAV, 4 APE
    const char* expected;
  };
  for (const Case& c : {Case{"CDImage.wav", 0, "CDImage_1.wav"}, Case{"CDImage.wav", 4, "CDImage_1.ape"},
                        Case{"CDImage.ape", 4, "CDImage_1.ape"}}) {
    SCOPED_TRACE(std::string(c.image) + " to " + c.expected);
    const std::string folder = dir.file(std::string("disc") + c.expected) + "/";
    fs::create_directories(folder);
    // The image: a real file of the source's kind, described by a sheet.
    const std::string image = folder + c.image;
    const std::string wav = folder + "six seconds.wav";
    const auto cut = test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", fixture("image612.flac"), "-t", "6", wav});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    if (fs::path(image).extension() == ".ape") {
      const auto ape = test::run({(test::buildDir() / "bin/MAC").string(), wav, image, "-c2000"});
      ASSERT_EQ(ape.exitCode, 0) << ape.err;
      fs::remove(wav);
    } else {
      fs::rename(wav, image);
    }
    test::writeFile(folder + "CDImage.cue", std::string("FILE \"") + c.image +
                                                "\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                                "  TRACK 02 AUDIO\r\n    INDEX 01 00:03:00\r\n");
    const auto imageBefore = test::readFile(image);
    const auto sheetBefore = test::readFile(folder + "CDImage.cue");
    list.clear();
    shell::CueSheetReader cues(engine, list, port);
    list.setCueExpander(&cues);
    converter->sheetFileOf = [&cues](const shell::TAudioItem& row) {
      const shell::CueSheetSlot* slot = cues.slot(row.cueSheet);
      return slot ? slot->sheetFile : std::string();
    };
    list.addFile(folder + "CDImage.cue");
    ASSERT_EQ(list.rowCount(), 2);
    settings.setList("cueformatcom", c.format);
    settings.setCheck("coverwrite", true);
    settings.setCheck("ccuegrap", false);
    converter->setOutputFolder(folder);
    converter->ConvertToCue();
    list.setCueExpander(nullptr);
    ASSERT_TRUE(port.errors.empty()) << port.errors.front();
    EXPECT_EQ(test::readFile(image), imageBefore);
    EXPECT_EQ(test::readFile(folder + "CDImage.cue"), sheetBefore);
    const std::string out = folder + c.expected;
    EXPECT_EQ(converter->outputs(), (std::vector<std::string>{out, cuePathFor(out)}));
    EXPECT_NEAR(std::atof(test::ffprobeStream(out, "duration").c_str()), 6.0, 0.05);
  }
}

// A prepared split's sheet goes beside its file, but never over the sheet the
// row itself was read from.
TEST_F(OutputSafety, ASplitSheetLeavesTheSheetTheRowCameFrom) {
  const std::string image = copy("image612.flac", "live.flac");
  const std::string sheet = dir.file("live.cue");
  test::writeFile(sheet, "FILE \"live.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  shell::CueSheetReader cues(engine, list, port);
  list.setCueExpander(&cues);
  converter->sheetFileOf = [&cues](const shell::TAudioItem& row) { return cues.slot(row.cueSheet)->sheetFile; };
  list.addFile(sheet);
  list.setCueExpander(nullptr);
  ASSERT_EQ(list.rowCount(), 1);
  const auto before = test::readFile(sheet);
  ASSERT_TRUE(converter->writeSplitSheet(0, {2, 4}));
  EXPECT_EQ(test::readFile(sheet), before);
  const auto points = test::run({"cuebreakpoints", dir.file("live_1.cue")});
  EXPECT_EQ(points.out, "0:02.00\n0:04.00\n") << points.err;
}

// What an encoder leaves when it fails never takes the output's name: the file
// that stood there before stays, no temporary is left, and the message says
// which output failed and why.
TEST_F(OutputSafety, AFailedOutputNeverStandsUnderItsName) {
  struct Case {
    const char* what;
    std::string script;
    const char* says;
  };
  const Case cases[] = {
      {"dies after writing part of the file", "head -c 300000 | \"" + realLame() +
                                                  "\" --quiet - \"$out\"\necho 'lame: out of memory' >&2\nexit 3\n",
       "lame stopped with exit code 3: lame: out of memory"},
      {"is killed", "head -c 300000 > \"$out\"\nkill -9 $$\n", "lame was ended by signal 9"},
      {"succeeds without writing a file", "cat > /dev/null\nexit 0\n", "the encoder wrote no file"},
      {"succeeds with an empty file", "cat > /dev/null\n: > \"$out\"\n", "the encoder wrote an empty file"},
      {"succeeds with what is not audio", "cat > /dev/null\necho 'not audio at all' > \"$out\"\n",
       "the written file is not readable audio"},
      {"succeeds with a file cut short",
       "head -c 1000000 | \"" + realLame() + "\" --quiet - \"$out\"\ncat > /dev/null\n",
       "the written file holds 5."},
  };
  const std::string source = copy("sweep20.flac", "song.flac");
  list.addFile(source);
  settings.setCheck("coverwrite", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(outDir);
    test::writeFile(outDir + "song.mp3", "the user's older file");
    auto failing = withLame(c.script);
    port.errors.clear();
    list.selectAll();
    failing->ConvertChecked(OutputFormat::Mp3);
    ASSERT_EQ(port.errors.size(), 1u);
    EXPECT_NE(port.errors[0].find(outDir + "song.mp3"), std::string::npos) << port.errors[0];
    EXPECT_NE(port.errors[0].find(c.says), std::string::npos) << port.errors[0];
    EXPECT_EQ(failing->failures(), 1);
    EXPECT_TRUE(failing->outputs().empty());
    EXPECT_EQ(test::namesIn(outDir), std::vector<std::string>{"song.mp3"});
    EXPECT_EQ(test::readFile(outDir + "song.mp3").size(), 21u);
    // The bar still ends full, as the window needs to say "Convert Completed".
    EXPECT_EQ(progress.total, progress.maximum);
  }
}

// An encoder that stops reading fails its file after the limit instead of
// holding the batch for ever; it and what it started are ended, and the batch
// goes on.
TEST_F(OutputSafety, AHungEncoderFailsItsFileAndIsEnded) {
  const std::string script = "case \"$out\" in *hang*) sleep 4242 & sleep 4243 ;; esac\nexec \"" + realLame() +
                             "\" \"$@\"\n";
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    list.clear();
    // Longer than the pipe holds, so the encoder's input fills up.
    list.addFile(copy("sweep20.flac", "hang.flac"));
    list.addFile(copy("cbr.mp3", "fine.mp3"));
    auto hanging = withLame(script);
    settings.setNumber("spinjobs", jobs);
    hanging->setEncoderStallLimit(std::chrono::milliseconds(1500));
    port.errors.clear();
    hanging->setOutputFolder(dir.file("out" + std::to_string(jobs)) + "/");
    hanging->ConvertChecked(OutputFormat::Mp3);
    ASSERT_EQ(port.errors.size(), 1u);
    EXPECT_NE(port.errors[0].find("hang.mp3: lame stopped reading its input for 1500 ms"), std::string::npos)
        << port.errors[0];
    EXPECT_EQ(hanging->outputs(), std::vector<std::string>{dir.file("out" + std::to_string(jobs)) + "/fine.mp3"});
    EXPECT_EQ(test::childProcesses(), 0);
    EXPECT_NE(test::run({"pgrep", "-f", "sleep 424[23]"}).exitCode, 0) << "a child of the encoder is left";
    EXPECT_EQ(progress.total, progress.maximum);
  }
}

// A stop from outside (a signal to sondrel-cli) ends every running file at
// once: the files finished before stay, the unfinished ones leave nothing,
// no encoder is left running and nothing further starts.
TEST_F(OutputSafety, AStopRemovesUnfinishedOutputsAndEndsTheEncoders) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    list.clear();
    for (const char* name : {"a", "b", "c", "d"}) list.addFile(copy("sweep20.flac", std::string(name) + ".flac"));
    auto stopping = makeConverter(test::buildDir().string() + "/");
    settings.setNumber("spinjobs", jobs);
    const std::string out = dir.file("out" + std::to_string(jobs)) + "/";
    stopping->setOutputFolder(out);
    port.errors.clear();
    // The stop comes from another thread, as the signal's does.
    std::jthread stopper;
    progress.onProgress = [&] {
      const bool laterFile = jobs == 1 ? progress.labels.size() == 2 && progress.file >= 30 : progress.file >= 30;
      if (laterFile && !stopper.joinable()) stopper = std::jthread([&] { stopping->abort(); });
    };
    stopping->ConvertChecked(OutputFormat::Mp3);
    progress.onProgress = nullptr;
    EXPECT_TRUE(port.errors.empty()) << port.errors.front();
    EXPECT_GT(stopping->failures(), 0);
    EXPECT_EQ(test::childProcesses(), 0);
    // Whatever is there is a whole output that was listed as one.
    std::vector<std::string> listed;
    for (const auto& output : stopping->outputs()) listed.push_back(fs::path(output).filename().string());
    EXPECT_EQ(test::namesIn(out), listed);
    if (jobs == 1) EXPECT_EQ(listed, std::vector<std::string>{"a.mp3"});
    EXPECT_FALSE(fs::exists(out + "d.mp3"));
  }
}

// The last of three files failing midway still brings the total bar to its
// end (a bar whose position is above a lowered maximum resets itself).
TEST_F(OutputSafety, TheBatchCompletesWhenItsLastFileFailsMidway) {
  const std::string script = "case \"$out\" in *last*) head -c 400000 > /dev/null; exit 1 ;; esac\nexec \"" +
                             realLame() + "\" \"$@\"\n";
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    list.clear();
    list.addFile(copy("lossless.flac", "first.flac"));
    list.addFile(copy("cbr.mp3", "second.mp3"));
    list.addFile(copy("sweep20.flac", "last.flac"));
    auto failing = withLame(script);
    settings.setNumber("spinjobs", jobs);
    failing->setOutputFolder(dir.file("out" + std::to_string(jobs)) + "/");
    port.errors.clear();
    failing->ConvertChecked(OutputFormat::Mp3);
    ASSERT_EQ(port.errors.size(), 1u);
    EXPECT_EQ(port.errors[0].rfind("Encoder Write Data Error: ", 0), 0u) << port.errors[0];
    EXPECT_EQ(progress.maximum, 200);
    EXPECT_EQ(progress.total, 200);
  }
}

// Multi-track "Convert to CUE" that cannot start writes no sheet: there is
// nothing for one to list (it used to list the previous command's files).
TEST_F(OutputSafety, AMultiTrackCueCommandThatCannotStartWritesNoSheet) {
  list.addFile(copy("lossless.flac", "a.flac"));
  converter->ConvertChecked(OutputFormat::Wav);
  ASSERT_EQ(converter->outputs().size(), 1u);
  settings.setCheck("ccuemfile", true);
  settings.setList("cueformatcom", 2);  // WMA
  settings.setList("wmacodeccom", 1);   // a codec with no encoder
  converter->ConvertToCue();
  EXPECT_FALSE(fs::exists(outDir + "CDImage.cue"));
  EXPECT_TRUE(converter->outputs().empty());
}

// A tag that could not be written makes the file a failure (the command does
// not end as a success), while its audio stays and is counted.
TEST_F(OutputSafety, AFailedTagTransferIsAFailure) {
  list.addFile(copy("lossless.flac", "a.flac"));
  std::string taggedPath;
  converter->transferTags = [&](OutputFormat, const shell::TAudioItem&, const std::string&, const std::string& path) {
    taggedPath = path;
    return "Can not save ID3V1 tag to: " + path;
  };
  converter->ConvertChecked(OutputFormat::Mp3);
  EXPECT_EQ(port.errors, std::vector<std::string>{"Can not save ID3V1 tag to: " + outDir + "a.mp3"});
  EXPECT_EQ(converter->failures(), 1);
  EXPECT_EQ(converter->outputs(), std::vector<std::string>{outDir + "a.mp3"});
  // The tags go in before the file takes its name.
  EXPECT_NE(taggedPath, outDir + "a.mp3");
  EXPECT_EQ(fs::path(taggedPath).parent_path(), fs::path(outDir + "a.mp3").parent_path());
  EXPECT_EQ(progress.total, progress.maximum);
}

TEST_F(OutputSafety, TemporaryNamesStayWithinTheLimitOfAName) {
  const std::string folder = dir.file("t") + "/";
  std::string euros;
  for (int i = 0; i < 83; ++i) euros += "\xe2\x82\xac";  // 249 bytes, three a letter
  for (const std::string& stem : {std::string(250, 'x'), euros, std::string("plain")}) {
    const std::string temporary = temporaryNameBeside(folder + stem + ".flac");
    const std::string name = fs::path(temporary).filename().string();
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(name.front(), '.');
    EXPECT_EQ(fs::path(temporary).extension(), ".flac");
    EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(folder).parent_path());
    // Cut between letters, never inside one.
    const auto check = test::run({"python3", "-c", "import sys; sys.argv[1].encode('utf-8', 'strict')", name});
    EXPECT_EQ(check.exitCode, 0) << name;
  }
}

}  // namespace
