// What a tag write does to the file around the tag: whatever the format, the
// file keeps its permissions, owner, hard links and extended attributes, a
// write that cannot complete leaves it exactly as it was and says why, and no
// temporary file stays beside it. Tags are read back with TagLib.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>
#include <fstream>

#include "formats/file_info.h"
#include "formats/replacement_file.h"
#include "formats/tag_file_lock.h"
#include "formats/tag_writer.h"
#include "formats/text_encoding.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace sondrel::formats {
namespace {

namespace fs = std::filesystem;

// One way of rewriting a file: a fixture made by a real encoder and the
// target whose writer rewrites it.
struct WritePath {
  std::string name;
  std::string fixture;
  int target;
};

const WritePath kPaths[] = {
    {"Ape", "pack.wv", target::kWavPackApe},
    {"OggComments", "vorbis.ogg", target::kOggComments},
    {"FlacComments", "lossless.flac", target::kFlacComments},
    {"Id3v2ThatMustGrow", "cbr.mp3", target::kMp3Id3v2},
    {"Mp3BothTags", "cbr.mp3", target::kMp3Id3v1},
    {"Wma", "wma2.wma", target::kWma},
    {"Mp4", "aac.m4a", target::kMp4},
};

void PrintTo(const WritePath& p, std::ostream* os) { *os << p.name; }

// A title longer than any padding our fixtures have, so every writer has to
// move the audio.
TagWrite growingWrite() {
  TagWrite w;
  w.values.title = "Grown " + std::string(9000, 't');
  w.values.artist = "Someone";
  return w;
}

std::string titleOf(const std::string& path) {
  TagLib::FileRef file(path.c_str());
  return file.isNull() || !file.tag() ? std::string{} : file.tag()->title().to8Bit(true);
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class EveryWritePath : public testing::TestWithParam<WritePath> {
 protected:
  test::TempDir dir;
  std::string copyFixture(const std::string& name = "file") {
    const std::string path = dir.file(name + fs::path(GetParam().fixture).extension().string());
    fs::copy_file(test::fixture(GetParam().fixture), path);
    return path;
  }
};

TEST_P(EveryWritePath, KeepsThePermissions) {
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0664), fs::perms(0444)}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(mode)));
    const std::string path = copyFixture();
    fs::permissions(path, mode);
    const TagWrite w = growingWrite();
    ASSERT_EQ(writeTags(GetParam().target, path, w), "");
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(utf8Prefix(titleOf(path), 6), "Grown ");
    fs::permissions(path, fs::perms(0644));
    fs::remove(path);
  }
}

// The superuser rewrites files of other users: they stay theirs, with their
// group and the notes other programs keep in extended attributes.
TEST_P(EveryWritePath, KeepsOwnerGroupAndExtendedAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  const std::string path = copyFixture();
  ASSERT_EQ(chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool attributes = setxattr(path.c_str(), "user.sondrel.origin", "here", 4, 0) == 0;
  ASSERT_EQ(writeTags(GetParam().target, path, growingWrite()), "");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test::kUnprivilegedId);
  EXPECT_EQ(st.st_gid, test::kUnprivilegedId);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.sondrel.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "here");
  }
}

// Another name of the same file sees the new tag, and the two stay one file.
TEST_P(EveryWritePath, KeepsHardLinks) {
  const std::string path = copyFixture();
  const std::string other = dir.file("other name");
  fs::create_hard_link(path, other);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(writeTags(GetParam().target, path, growingWrite()), "");
  struct stat after {}, viaOther {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(stat(other.c_str(), &viaOther), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(viaOther.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(test::readFile(other), test::readFile(path));
  EXPECT_EQ(utf8Prefix(titleOf(path), 6), "Grown ");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{fs::path(path).filename().string(), "other name"}));
}

// A write that cannot be finished (the file may not grow: a full disk looks
// the same to the writer) leaves every byte as it was, removes what it made,
// and says which file and why.
TEST_P(EveryWritePath, AWriteThatCannotFinishLeavesTheFileAsItWas) {
  const std::string path = copyFixture();
  const auto before = test::readFile(path);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 64, before.size() + 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = writeTags(GetParam().target, path, growingWrite());
    (void)!write(pipeFds[1], message.data(), message.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(message.find(path), std::string::npos) << "reported: " << message;
  EXPECT_TRUE(test::readFile(path) == before) << "the file changed";
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{fs::path(path).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Writers, EveryWritePath, testing::ValuesIn(kPaths),
                         [](const auto& info) { return info.param.name; });

TEST(TagWriteSafety, ASymbolicLinkIsFollowedAndStaysALink) {
  test::TempDir dir;
  const std::string real = dir.file("real.flac");
  fs::copy_file(test::fixture("lossless.flac"), real);
  fs::create_symlink("real.flac", dir.file("link.flac"));
  TagWrite w;
  w.values.title = "Through the link";
  ASSERT_EQ(writeTags(target::kFlacComments, dir.file("link.flac"), w), "");
  EXPECT_TRUE(fs::is_symlink(dir.file("link.flac")));
  EXPECT_EQ(titleOf(real), "Through the link");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"link.flac", "real.flac"}));
}

// A name of the longest length a folder allows still gets its tag, and the
// temporary name beside it never passes that length nor cuts a character.
TEST(TagWriteSafety, FileNamesOfTheLongestLength) {
  test::TempDir dir;
  std::string longest;
  while (longest.size() + 2 + 5 <= 255) longest += "\xC3\xA9";  // é
  longest += ".flac";
  ASSERT_LE(longest.size(), 255u);
  const std::string path = (dir.path() / longest).string();
  fs::copy_file(test::fixture("lossless.flac"), path);
  TagWrite w;
  w.values.title = "Long name";
  EXPECT_EQ(writeTags(target::kFlacComments, path, w), "");
  EXPECT_EQ(titleOf(path), "Long name");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{longest});

  for (const std::string& name : {longest, std::string(255, 'a'), std::string("short.mp3"),
                                  std::string("\xE6\x97\xA5") + std::string(250, 'b')}) {
    const std::string temporary = temporaryNameFor(name, "01234567");
    EXPECT_LE(temporary.size(), 255u) << name;
    EXPECT_TRUE(isValidUtf8(ByteView(reinterpret_cast<const uint8_t*>(temporary.data()), temporary.size())));
    EXPECT_EQ(temporary.front(), '.');
  }
  EXPECT_EQ(temporaryNameFor("a.mp3", "01234567"), ".a.mp3.sondrel-01234567");
}

// A writer that finds the file locked waits for the other one, and gives up
// with a reason when it is held too long.
TEST(TagWriteSafety, TheLockWaitsForAnotherWriterAndThenGivesUp) {
  test::TempDir dir;
  const std::string path = dir.file("a.flac");
  fs::copy_file(test::fixture("lossless.flac"), path);
  std::string why;
  auto first = TagFileLock::acquire(path, why);
  ASSERT_TRUE(first) << why;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TagFileLock::acquire(path, why, std::chrono::milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_NE(why.find("another program"), std::string::npos) << why;
  // Under the lock its holder writes; the file it replaced is the one the
  // next writer then locks.
  TagWrite w;
  w.values.title = "First";
  ASSERT_EQ(writeTags(target::kFlacComments, *first, w), "");
  first.reset();
  auto second = TagFileLock::acquire(path, why, std::chrono::milliseconds(200));
  ASSERT_TRUE(second) << why;
  EXPECT_EQ(buildFileInfo(path, "FLAC").tags.title, "First");
}

// As a user who may write the file but not its folder: a rewrite cannot be
// done there, and the file stays as it was. As a user the file does not
// belong to: a rewrite would give it away, so it is refused.
TEST(TagWriteSafety, RefusedWhereTheFileCouldNotStayTheSame) {
  if (geteuid() != 0) GTEST_SKIP() << "needs files of two users";
  test::TempDir dir;
  test::letOthersTraverse(dir.path());
  const fs::path closed = dir.path() / "closed", open = dir.path() / "open";
  fs::create_directories(closed);
  fs::create_directories(open);
  fs::permissions(closed, fs::perms(0755));
  fs::permissions(open, fs::perms(0777));
  const std::string theirs = (closed / "theirs.flac").string();
  const std::string rootsFile = (open / "roots.flac").string();
  fs::copy_file(test::fixture("lossless.flac"), theirs);
  fs::copy_file(test::fixture("lossless.flac"), rootsFile);
  ASSERT_EQ(chown(theirs.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
  fs::permissions(rootsFile, fs::perms(0666));
  const auto before = test::readFile(theirs);
  EXPECT_TRUE(test::runAsUnprivileged([&] {
    TagWrite w;
    w.values.title = "Not here";
    const std::string noFolder = writeTags(target::kFlacComments, theirs, w);
    EXPECT_NE(noFolder.find(theirs), std::string::npos);
    EXPECT_NE(noFolder.find("cannot create a file in"), std::string::npos) << noFolder;
    const std::string notOurs = writeTags(target::kFlacComments, rootsFile, w);
    EXPECT_NE(notOurs.find("another user"), std::string::npos) << notOurs;
    return true;
  }));
  EXPECT_TRUE(test::readFile(theirs) == before);
  EXPECT_EQ(test::readFile(rootsFile), test::readFile(test::fixture("lossless.flac")));
  struct stat st {};
  ASSERT_EQ(stat(rootsFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(namesIn(open), std::vector<std::string>{"roots.flac"});
}

}  // namespace
}  // namespace sondrel::formats
