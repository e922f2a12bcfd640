// Where a program finds its encoder programs and its skins and help: beside it
// in a build tree, under lib/sondrel/ and share/sondrel/ of an installed copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "session/folders.h"
#include "support/test_support.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

struct Layout {
  const char* name;
  std::vector<std::string> folders;  // made under the scratch folder
  const char* program;               // the executable's folder
  const char* encoders;              // expected, ends with "/"
  const char* shared;                // expected, ends with "/"
};

const fs::path kInstalledEncoders = fs::path("prefix/bin") / SONDREL_INSTALLED_ENCODER_FOLDER;
const fs::path kInstalledData = fs::path("prefix/bin") / SONDREL_INSTALLED_DATA_FOLDER;

std::string normal(const fs::path& p) { return p.lexically_normal().string() + "/"; }

TEST(Folders, EncodersAndSharedDataAreFoundBesideTheProgramOrInTheInstalledPlaces) {
  const std::string encoders = normal(kInstalledEncoders);
  const std::string data = normal(kInstalledData);
  const Layout layouts[] = {
      {"build tree", {"build/bin", "build/skin", "build/help"}, "build", "build/", "build/"},
      {"installed", {"prefix/bin", encoders + "bin", data + "skin", data + "help"}, "prefix/bin", encoders.c_str(),
       data.c_str()},
      // A build tree inside an installed prefix still uses its own programs.
      {"build tree in a prefix",
       {"prefix/bin/bin", "prefix/bin/skin", encoders + "bin", data + "skin"},
       "prefix/bin",
       "prefix/bin/",
       "prefix/bin/"},
      // Nothing anywhere: the program's folder, so errors name a real place.
      {"neither", {"lonely"}, "lonely", "lonely/", "lonely/"},
      // Encoders installed but the data missing: each is looked up on its own.
      {"data missing", {"prefix/bin", encoders + "bin"}, "prefix/bin", encoders.c_str(), "prefix/bin/"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempDir root;
    for (const auto& folder : layout.folders) fs::create_directories(root.path() / folder);
    const session::Folders folders((root.path() / layout.program).string(), "/home/u/Documents/qorv/", "/home/u/Music/");
    EXPECT_EQ(folders.program, (root.path() / layout.program).string() + "/");
    EXPECT_EQ(folders.data, "/home/u/Documents/qorv/");
    EXPECT_EQ(folders.music, "/home/u/Music/");
    EXPECT_EQ(folders.encoders, (root.path() / layout.encoders).string());
    EXPECT_EQ(folders.shared, (root.path() / layout.shared).string());
    EXPECT_EQ(folders.skin(), (root.path() / layout.shared).string() + "skin");
  }
}

}  // namespace
}  // namespace sondrel::test
