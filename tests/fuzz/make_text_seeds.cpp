// Writes seed inputs for the text fuzz targets: cue sheets as programs write
// them (one image or a file per track, the three kinds of line end, UTF-16,
// Cyrillic and Japanese code pages) and settings files as the program saves
// them, so the fuzzers begin from inputs that reach every branch.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "settings/settings_model.h"

namespace fs = std::filesystem;

namespace {

const std::string kImageSheet =
    "REM GENRE Rock\nREM DATE 1999\nREM COMMENT \"made by hand\"\nPERFORMER \"The Band\"\nTITLE \"The Album\"\n"
    "FILE \"image.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER \"The Band\"\n"
    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 00 03:58:70\n    INDEX 01 04:00:00\n"
    "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    FLAGS DCP\n    PREGAP 00:02:00\n    INDEX 01 07:30:12\n";

const std::string kFilePerTrack =
    "PERFORMER Somebody\nTITLE Singles\nFILE \"01 One.wav\" WAVE\nTRACK 1 AUDIO\nTITLE One\nINDEX 01 00:00:00\n"
    "FILE C:\\Music\\two.mp3 MP3\nTRACK 2 AUDIO\nTITLE Two\nINDEX 00 00:00:00\nINDEX 01 00:01:33\n"
    "TRACK 3 AUDIO\nTITLE \"Three, without an index\"\nTRACK 4 AUDIO\nINDEX 01 02:10:00\n";

// Titles in Windows-1251 ("Песня") and Shift-JIS ("歌"), with CR and CRLF ends.
const std::string kCyrillic =
    "TITLE \"\xcf\xe5\xf1\xed\xff\"\r\nFILE \"a.ape\" WAVE\r\nTRACK 01 AUDIO\r\nTITLE \"\xcf\xe5\xf1\xed\xff 1\"\r\n"
    "INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nTITLE \"\xcf\xe5\xf1\xed\xff 2\"\r\nINDEX 01 01:00:00\r\n";
const std::string kJapanese =
    "TITLE \"\x89\xcc\"\rFILE \"b.wv\" WAVE\rTRACK 01 AUDIO\rTITLE \"\x89\xcc\x82\xcc\x89\xcc\"\rINDEX 01 00:00:00\r";

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_text_seeds OUT_DIR\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path cue = out / "cue_sheet", ini = out / "profile_file", settings = out / "settings_file";
  fs::create_directories(cue);
  fs::create_directories(ini);
  fs::create_directories(settings);
  write(cue / "image.cue", kImageSheet);
  write(cue / "image-bom.cue", "\xEF\xBB\xBF" + kImageSheet);
  write(cue / "image-utf16.cue", utf16le(kImageSheet));
  write(cue / "files.cue", kFilePerTrack);
  write(cue / "cyrillic.cue", kCyrillic);
  write(cue / "japanese.cue", kJapanese);

  // The first run's settings as saved, and the same with every page moved.
  const fs::path folder = out / "scratch";
  sondrel::settings::SettingsModel model(folder, "/home/someone/Music/");
  if (!model.save().ok) return 1;
  fs::copy_file(model.filePath(), ini / "first-run.ini", fs::copy_options::overwrite_existing);
  model.setList("mp3samplecom", 0);
  model.setCheck("cwmavbr", true);
  model.setNumber("spinnorm", 50);
  model.setText("efolder", "/mnt/out \"quoted\" ");
  model.setList("equcom", 3);
  if (!model.save().ok) return 1;
  fs::copy_file(model.filePath(), ini / "changed.ini", fs::copy_options::overwrite_existing);
  fs::remove_all(folder);
  for (const auto& seed : fs::directory_iterator(ini))
    fs::copy_file(seed.path(), settings / seed.path().filename(), fs::copy_options::overwrite_existing);
  return 0;
}
