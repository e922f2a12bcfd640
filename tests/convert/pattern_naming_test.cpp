// The pattern rule in the converter: <folder> mirrors the tree below the
// folder a row was added with, and the preview the options window shows is
// the path the conversion then takes.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert_fixture.h"

namespace sondrel::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ConvertFixture, FolderMirrorsTheTreeAddedAndThePreviewIsThePathTaken) {
  const fs::path library = dir.path() / "library";
  fs::create_directories(library / "Rock" / "1979");
  fs::copy_file(fixture("lossless.flac"), library / "Rock" / "1979" / "song.flac");
  fs::copy_file(fixture("lossless.flac"), library / "top.flac");
  const std::string alone = copy("lossless.flac", "alone.flac");
  list.addFolderFiles(library.string(), true);
  list.addFile(alone);
  ASSERT_EQ(list.rowCount(), 3);
  settings.setList("namecom", 2);
  ASSERT_TRUE(settings.setText("epattern", "<folder>/<filename>"));

  // Rows in the order they were added: the folder's own file, its sub-folder's, the lone file.
  const std::vector<std::string> wanted = {"top.wav", "Rock/1979/song.wav", "alone.wav"};
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(converter->patternPreview(row, settings.text("epattern"), convert::OutputFormat::Wav), wanted[row]);
  EXPECT_EQ(converter->patternPreview(3, "<filename>", convert::OutputFormat::Wav), "");

  ASSERT_TRUE(converter->ConvertChecked(convert::OutputFormat::Wav));
  ASSERT_TRUE(port.errors.empty()) << port.errors.front();
  std::vector<std::string> written;
  for (const auto& output : converter->outputs()) written.push_back(fs::relative(output, outDir).string());
  EXPECT_EQ(written, wanted);
}

}  // namespace
}  // namespace sondrel::test
