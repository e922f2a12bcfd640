// `sondrel-cli tag` as a person or a script uses it, with TagLib reading back
// what it wrote: the tags an MP3 gets, and two runs at once on one file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <filesystem>

#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

std::string text(const TagLib::String& s) { return s.to8Bit(true); }
std::string utf8(const char* s) { return s; }

struct TagCommand : ::testing::Test {
  TempDir dir;
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }
  ProcessResult tag(const std::string& path, const std::vector<std::string>& options) {
    std::vector<std::string> argv{(buildDir() / "sondrel-cli").string(), "tag", path};
    argv.insert(argv.end(), options.begin(), options.end());
    return run(argv);
  }
};

// What an MP3 had before the write.
enum class Mp3Tags { None, Id3v1Only, Both };

std::string mp3With(const fs::path& path, Mp3Tags tags) {
  fs::copy_file(fixture("cbr.mp3"), path, fs::copy_options::overwrite_existing);
  if (tags == Mp3Tags::None) return path.string();
  TagLib::MPEG::File file(path.c_str());
  const TagLib::String old("Старое название", TagLib::String::UTF8);
  file.ID3v1Tag(true)->setTitle(old);
  file.ID3v1Tag()->setArtist("Old artist");
  int which = TagLib::MPEG::File::ID3v1;
  if (tags == Mp3Tags::Both) {
    file.ID3v2Tag(true)->setTitle(old);
    file.ID3v2Tag()->setArtist("Old artist");
    which |= TagLib::MPEG::File::ID3v2;
  }
  EXPECT_TRUE(file.save(which, TagLib::File::StripOthers, TagLib::ID3v2::v3));
  return path.string();
}

// ID3v1 holds 30 Latin-1 bytes a field, so a title in another script needs the
// ID3v2 tag beside it; a file that has both tags gets both changed, or other
// players would show the old title.
TEST_F(TagCommand, AnMp3GetsTheWholeTextInId3v2AndTheLatin1FormInId3v1) {
  const std::string title = utf8("Привет 안녕하세요");
  for (const auto& [name, before] : {std::pair{"none", Mp3Tags::None}, std::pair{"id3v1", Mp3Tags::Id3v1Only},
                                     std::pair{"both", Mp3Tags::Both}}) {
    SCOPED_TRACE(name);
    const std::string path = mp3With(dir.path() / (std::string(name) + ".mp3"), before);
    const ProcessResult r = tag(path, {"--title", title, "--artist", utf8("Zoë")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TagLib::MPEG::File file(path.c_str());
    ASSERT_TRUE(file.hasID3v2Tag());
    ASSERT_TRUE(file.hasID3v1Tag());
    EXPECT_EQ(text(file.ID3v2Tag()->title()), title);
    EXPECT_EQ(text(file.ID3v2Tag()->artist()), utf8("Zoë"));
    EXPECT_EQ(text(file.ID3v1Tag()->title()), "?????? ?????");
    EXPECT_EQ(text(file.ID3v1Tag()->artist()), utf8("Zoë"));
    EXPECT_EQ(ffmpegDecode(path, "s16le"), ffmpegDecode(fixture("cbr.mp3"), "s16le"));
  }
}

// The values `tag` starts from are those of the ID3v1 tag, which turned the
// title into question marks; changing another field keeps the ID3v2 tag's
// whole title instead of writing the question marks over it.
TEST_F(TagCommand, ChangingOneFieldKeepsTheWholeTextOfTheOthers) {
  const std::string path = mp3With(dir.path() / "both.mp3", Mp3Tags::Both);
  ASSERT_EQ(tag(path, {"--title", utf8("Привет 안녕하세요"), "--comment", utf8("Длинный комментарий, больше тридцати букв")})
                .exitCode,
            0);
  const ProcessResult r = tag(path, {"--album", "New album"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TagLib::MPEG::File file(path.c_str());
  EXPECT_EQ(text(file.ID3v2Tag()->title()), utf8("Привет 안녕하세요"));
  EXPECT_EQ(text(file.ID3v2Tag()->comment()), utf8("Длинный комментарий, больше тридцати букв"));
  EXPECT_EQ(text(file.ID3v2Tag()->album()), "New album");
  EXPECT_EQ(text(file.ID3v1Tag()->album()), "New album");
  EXPECT_EQ(text(file.ID3v1Tag()->title()), "?????? ?????");
}

// Two runs started together, each changing another field of the same file:
// whichever writes second starts from what the first wrote.
TEST_F(TagCommand, TwoWritersAtOnceKeepEachOthersChange) {
  const std::string path = (dir.path() / "song.flac").string();
  const std::string cli = (buildDir() / "sondrel-cli").string();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::copy_file(fixture("lossless.flac"), path, fs::copy_options::overwrite_existing);
    const std::string title = "Title " + std::to_string(round), artist = "Artist " + std::to_string(round);
    std::vector<pid_t> children;
    for (const auto& option : {std::vector<std::string>{"--title", title}, std::vector<std::string>{"--artist", artist}}) {
      std::vector<std::string> argv{cli, "tag", path};
      argv.insert(argv.end(), option.begin(), option.end());
      const pid_t pid = fork();
      if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const ProcessResult info = run({cli, "info", path});
    EXPECT_NE(info.out.find("Vorbis.title: " + title + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Vorbis.artist: " + artist + "\n"), std::string::npos) << info.out;
  }
}

}  // namespace
}  // namespace sondrel::test
