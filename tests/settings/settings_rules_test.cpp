// The rules that tie settings together: rebuilt lists, radio groups, enabling,
// the disc image name, value labels, presets, page defaults, and what the
// settings tell the program around them.
#include "settings_fixture.h"

#include "settings/value_labels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sondrel::settings::test {
namespace {

// One model serves every case, so each change of sample rate starts from the lists the previous
// case built. The table ties sample indexes 0 and 1 to 8 bitrates ending at 64 kbps, 2 and 3 to 14
// ending at 160 kbps, and 4 and 6 to 18 ending at 320 kbps. Every list starts at 8 kbps, and the
// CBR, minimum and maximum lists each get their own selection after the rebuild.
TEST_F(SettingsTest, Mp3BitRateListsFollowTheSampleRate) {
  struct Case {
    int sampleIndex;
    std::size_t items;
    const char* cbr;
    const char* minimum;
    const char* maximum;
    const char* last;
  };
  const Case cases[] = {
      {0, 8, "40 kbps", "32 kbps", "48 kbps", "64 kbps"},     {1, 8, "40 kbps", "32 kbps", "48 kbps", "64 kbps"},
      {2, 14, "128 kbps", "112 kbps", "144 kbps", "160 kbps"}, {3, 14, "128 kbps", "112 kbps", "144 kbps", "160 kbps"},
      {4, 18, "128 kbps", "112 kbps", "144 kbps", "320 kbps"}, {6, 18, "128 kbps", "112 kbps", "144 kbps", "320 kbps"},
  };
  auto model = fresh();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleIndex);
    model->setList("mp3cbrbitratecom", 2);  // whatever was chosen before is replaced
    model->setList("mp3samplecom", c.sampleIndex);
    // All three bitrate lists are rebuilt together, so each one must show the same length and end
    // items for the chosen rate.
    for (const char* list : {"mp3cbrbitratecom", "mp3minbitratecom", "mp3maxbitratecom"}) {
      ASSERT_EQ(model->items(list).size(), c.items) << list;
      EXPECT_EQ(model->items(list).front(), "8 kbps");
      EXPECT_EQ(model->items(list).back(), c.last);
    }
    EXPECT_EQ(model->selectedItem("mp3cbrbitratecom"), c.cbr);
    EXPECT_EQ(model->selectedItem("mp3minbitratecom"), c.minimum);
    EXPECT_EQ(model->selectedItem("mp3maxbitratecom"), c.maximum);
  }
}

// Sample index 0 gives the 8-item list from 8 to 64 kbps. Stored index 7 is that list's last item,
// 64 kbps; index 0 is 8 kbps; and index 5 is 48 kbps. Those selections only come out this way if
// the list for the stored rate exists before the indexes are applied.
TEST_F(SettingsTest, LoadingBuildsTheMp3ListForTheStoredRateBeforeApplyingTheIndex) {
  writeSettings("[mp3]\nsample=0\ncbrvalue=7\nminvbr=0\nmaxvbr=5\n");
  const auto model = loaded();
  EXPECT_EQ(model->items("mp3cbrbitratecom").size(), 8u);
  EXPECT_EQ(model->selectedItem("mp3cbrbitratecom"), "64 kbps");
  EXPECT_EQ(model->selectedItem("mp3minbitratecom"), "8 kbps");
  EXPECT_EQ(model->selectedItem("mp3maxbitratecom"), "48 kbps");
}

// Each case starts from a fresh model, checks one of the three MP3 mode boxes, and may add ABR on
// top. Only VBR enables the minimum and maximum lists and the ABR box. Checking ABR moves the
// enabling from the quality list to the ABR value.
TEST_F(SettingsTest, Mp3EnablingRules) {
  struct Case {
    const char* click;
    bool abr;
    bool presetList, cbrList, vbrLists, quality, abrBox, abrValue;
  };
  const Case cases[] = {
      {"cmp3preset", false, true, false, false, false, false, false},
      {"cmp3cbr", false, false, true, false, false, false, false},
      {"cmp3vbr", false, false, false, true, true, true, false},
      {"cmp3vbr", true, false, false, true, false, true, true},  // ABR takes the place of the quality
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.click) + (c.abr ? " with ABR" : ""));
    auto model = fresh();
    model->setCheck(c.click, true);
    if (c.abr) model->setCheck("cmp3abr", true);
    EXPECT_EQ(model->enabled("mp3presetcom"), c.presetList);
    EXPECT_EQ(model->enabled("mp3cbrbitratecom"), c.cbrList);
    EXPECT_EQ(model->enabled("mp3minbitratecom"), c.vbrLists);
    EXPECT_EQ(model->enabled("mp3maxbitratecom"), c.vbrLists);
    EXPECT_EQ(model->enabled("mp3qualitycom"), c.quality);
    EXPECT_EQ(model->enabled("cmp3abr"), c.abrBox);
    EXPECT_EQ(model->enabled("emp3abr"), c.abrValue);
    // The three checks add up as integers, so a result of 1 means the mode boxes act as a radio
    // group, with exactly one left checked.
    EXPECT_EQ(model->check("cmp3preset") + model->check("cmp3cbr") + model->check("cmp3vbr"), 1);
  }
}

// Switching from VBR with ABR to CBR clears both VBR and ABR and disables the ABR value.
TEST_F(SettingsTest, LeavingVbrClearsAbr) {
  auto model = fresh();
  model->setCheck("cmp3vbr", true);
  model->setCheck("cmp3abr", true);
  model->setCheck("cmp3cbr", true);
  EXPECT_FALSE(model->check("cmp3vbr"));
  EXPECT_FALSE(model->check("cmp3abr"));
  EXPECT_FALSE(model->enabled("emp3abr"));
  // A stored ABR without VBR cannot be used either.
  writeSettings("[mp3]\npreset=0\ncbr=1\nabr=1\n");
  // The loader applies the same rule: with cbr=1 and abr=1 stored, ABR still comes back unchecked.
  EXPECT_FALSE(loaded()->check("cmp3abr"));
}

// Quality mode is the default, with the slider on and the nominal bitrate list off. Choosing
// average mode unchecks quality, disables the slider and enables all three bitrate lists. Going
// back to quality reverses this.
TEST_F(SettingsTest, OggEnablingRule) {
  auto model = fresh();
  EXPECT_TRUE(model->enabled("baroggquality"));
  EXPECT_FALSE(model->enabled("oggnorbitratecom"));
  model->setCheck("coggaverage", true);
  EXPECT_FALSE(model->check("coggquality"));
  EXPECT_FALSE(model->enabled("baroggquality"));
  for (const char* list : {"oggnorbitratecom", "oggminbitratecom", "oggmaxbitratecom"}) EXPECT_TRUE(model->enabled(list));
  model->setCheck("coggquality", true);
  EXPECT_TRUE(model->enabled("baroggquality"));
  EXPECT_FALSE(model->enabled("oggmaxbitratecom"));
}

// Changing the cue format replaces the extension of the image name. In this table, formats 0 to 8
// map to wav, mp3, wma, ogg, ape, flac, wv, mpc and aac. With format 8, AAC format 2 gives m4a and
// AAC format 3 gives m4b. The APE tag box is enabled and checked exactly where the table's apeTag
// is true.
TEST_F(SettingsTest, CueFormatRenamesTheImageAndRulesTheApeTagOption) {
  struct Case {
    int format;
    int aacFormat;
    const char* before;
    const char* after;
    bool apeTag;
  };
  const Case cases[] = {
      {3, 0, "CDImage.ape", "CDImage.ogg", false}, {0, 0, "CDImage.ape", "CDImage.wav", false},
      {2, 0, "CDImage.ape", "CDImage.wma", false}, {1, 0, "CDImage.ape", "CDImage.mp3", true},
      {5, 0, "CDImage.ape", "CDImage.flac", true}, {6, 0, "CDImage.ape", "CDImage.wv", true},
      {7, 0, "CDImage.ape", "CDImage.mpc", true},  {8, 0, "CDImage.ape", "CDImage.aac", true},
      {8, 2, "CDImage.ape", "CDImage.m4a", false}, {8, 3, "CDImage.ape", "CDImage.m4b", false},
      {4, 0, "CDImage", "CDImage.ape", true},      {4, 0, "my.disc/CDImage", "my.disc/CDImage.ape", true},
      {5, 0, "a.b.wav", "a.b.flac", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + c.before);
    auto model = fresh();
    model->setList("aacformatcom", c.aacFormat);
    // Starting from format 1 with the tag box checked means a false result shows that the format
    // change cleared the box, not that it was never set.
    model->setList("cueformatcom", 1);
    model->setCheck("ccueape2", true);
    ASSERT_TRUE(model->setText("ecuename", c.before));
    model->setList("cueformatcom", c.format);
    EXPECT_EQ(model->text("ecuename"), c.after);
    EXPECT_EQ(model->enabled("ccueape2"), c.apeTag);
    EXPECT_EQ(model->check("ccueape2"), c.apeTag);
  }
}

// The label text depends only on the slider name, its position and the decimal separator. For
// example, barlowcut at 1234 gives 12.34%, and at 1 gives 0.01%. Trailing zeros are dropped, so
// barhighcut at 5000 shows 50%. barwpbs divides by ten, so 239 shows 23.9. barskinhue gets no
// label at all.
TEST(ValueLabels, FollowTheirSliders) {
  struct Case {
    const char* slider;
    int position;
    char point;
    const char* text;
  };
  const Case cases[] = {
      {"barlowcut", 1234, '.', "low Cut:12.34%"}, {"barlowcut", 1234, ',', "low Cut:12,34%"},
      {"barhighcut", 5000, '.', "HighCut:50%"},   {"barhighcut", 10000, '.', "HighCut:100%"},
      {"barlowcut", 1, '.', "low Cut:0.01%"},     {"barbandlowcut", 2000, '.', "low Cut:2000 hz"},
      {"barbandhighcut", 8000, '.', "High Cut:8000 hz"}, {"baroggquality", 275, '.', "Value:2.75"},
      {"baroggquality", -200, '.', "Value:-2"},   {"barwpbs", 239, '.', "Value:23.9"},
      {"barwpks", 9600, '.', "Value:9600"},       {"barmpcquality", 500, '.', "Quality:5"},
      {"baraacquality", 100, '.', "Quality:100"}, {"baraacabr", 128, '.', "Bitrate:128 kbps"},
      {"baraacbandwith", 16000, '.', "Value:16000 hz"}, {"barskinhue", 10, '.', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(valueLabelText(c.slider, c.position, c.point), c.text) << c.slider;
}

// Choosing preset 10 writes the bands, here -90, 0 and -90 for bands 1, 5 and 10, and reports the
// change of eq1 to the host.
TEST_F(SettingsTest, EqualizerPresetSetsTheBandsAndIsNeverReadFromTheFile) {
  auto model = fresh();
  model->setList("equcom", 10);  // Loudness
  EXPECT_EQ(model->slider("eq1"), -90);
  EXPECT_EQ(model->slider("eq5"), 0);
  EXPECT_EQ(model->slider("eq10"), -90);
  // std::count returns how many eq1 entries were recorded; any nonzero count passes.
  EXPECT_TRUE(std::count(host_.changes.begin(), host_.changes.end(), "eq1"));

  // The stored eq1 and eq2 values of 50 are ignored: the bands come from preset 4's table instead.
  writeSettings("[equ]\nequpreset=4\neq1=50\neq2=50\n");
  const auto stored = loaded();
  const int fullBass[] = {-50, -50, -50, -30, -10, 10, 30, 50, 50, 50};
  for (int band = 0; band < 10; ++band) EXPECT_EQ(stored->slider("eq" + std::to_string(band + 1)), fullBass[band]);
}

// Typing a path into esf2 does not reach the host; picking one does, and is recorded once.
TEST_F(SettingsTest, SoundFontLoadsWhenPickedOrStoredButNotWhenTyped) {
  const std::string font = temp_.file("piano.sf2");
  sondrel::test::writeFile(font, "RIFF");
  auto model = fresh();
  ASSERT_TRUE(model->setText("esf2", font));
  EXPECT_TRUE(host_.soundFonts.empty());
  EXPECT_TRUE(model->pickSoundFont(font));
  EXPECT_EQ(host_.soundFonts, std::vector<std::string>{font});

  host_.soundFonts.clear();
  host_.soundFontLoads = false;  // a file the synthesizer refuses changes nothing
  // When the host refuses the font, pickSoundFont returns false, but the edit box still shows the
  // picked path.
  EXPECT_FALSE(model->pickSoundFont(temp_.file("broken.sf2")));
  EXPECT_EQ(model->text("esf2"), temp_.file("broken.sf2"));

  host_.soundFonts.clear();
  // A stored path to an existing font is loaded on load, but a stored path to a missing file never
  // reaches the host.
  writeSettings("[misc]\nsf2=" + font + "\n");
  loaded();
  EXPECT_EQ(host_.soundFonts, std::vector<std::string>{font});

  host_.soundFonts.clear();
  writeSettings("[misc]\nsf2=" + temp_.file("missing.sf2") + "\n");
  loaded();
  EXPECT_TRUE(host_.soundFonts.empty());
}

// The host sees every value in order: the loaded folder, the typed one, then the page default,
// which is the fixture's music folder.
TEST_F(SettingsTest, OutputFolderIsMirroredOnEveryChange) {
  writeSettings("[output]\noutfolder=/srv/converted/\n");
  auto model = loaded();
  model->setText("efolder", "/tmp/x/");
  model->restorePageDefaults(kOutputPage);
  EXPECT_EQ(host_.outputFolders, (std::vector<std::string>{"/srv/converted/", "/tmp/x/", musicFolder_}));
}

// The host receives a pair of skin name and hue on each change. Here that is list index 2 with hue
// 0, then the hue of 120, then the page default skin with hue 0, which also resets the slider.
TEST_F(SettingsTest, SkinAndHueReachTheHost) {
  auto model = fresh();
  model->setList("skincom", 2);
  model->setSlider("barskinhue", 120);
  model->restorePageDefaults(kMiscPage);
  EXPECT_EQ(host_.skins, (std::vector<std::pair<std::string, int>>{{"macos2", 0}, {"macos2", 120}, {"darkglass", 0}}));
  EXPECT_EQ(model->slider("barskinhue"), 0);
}

// Only MP3-page controls are compared after the first restore, so the Ogg change made above must
// survive it. The enabling is recomputed too: the preset list comes back on and the VBR lists go
// off.
TEST_F(SettingsTest, DefaultButtonRestoresOnlyTheActivePage) {
  auto model = fresh();
  const auto defaults = snapshot(*model);
  model->setList("mp3samplecom", 0);  // 8 rates
  model->setCheck("cmp3vbr", true);
  model->setCheck("cmp3abr", true);
  model->setNumber("emp3abr", 300);
  model->setCheck("cmp3crc", true);
  model->setCheck("coggaverage", true);
  // Format 3 (ogg) disabled the APE tag box, which the cue page restore below enables again.
  model->setList("cueformatcom", 3);
  model->restorePageDefaults(kMp3Page);
  const auto after = snapshot(*model);
  for (const ControlDef& d : controls()) {
    if (d.page != kMp3Page) continue;
    EXPECT_EQ(after.at(d.name), defaults.at(d.name)) << d.name;
  }
  EXPECT_TRUE(model->check("coggaverage"));
  EXPECT_TRUE(model->enabled("mp3presetcom"));
  EXPECT_FALSE(model->enabled("mp3minbitratecom"));

  // The disc image page: the APE format can carry the cue sheet again.
  model->restorePageDefaults(kCuePage);
  EXPECT_EQ(model->text("ecuename"), "CDImage.ape");
  EXPECT_TRUE(model->enabled("ccueape2"));

  model->setList("equcom", 6);
  model->setCheck("ceq", true);
  model->restorePageDefaults(kEqualizerPage);
  model->restorePageDefaults(kOggPage);
  // After the equalizer and Ogg pages are restored as well, every page changed here is back at its
  // defaults, so the whole snapshot must match.
  EXPECT_EQ(snapshot(*model), defaults);
}

// Codec 1 leaves the CBR bitrate list empty. Restoring the WMA page rebuilds the list and selects
// its first entry.
TEST_F(SettingsTest, WmaPageDefaultsRebuildItsLists) {
  auto model = fresh();
  model->setList("wmacodeccom", 1);
  ASSERT_TRUE(model->items("wmacbrbitratecom").empty());
  model->restorePageDefaults(kWmaPage);
  EXPECT_FALSE(model->items("wmacbrbitratecom").empty());
  EXPECT_EQ(model->list("wmacbrbitratecom"), 0);
}

TEST_F(SettingsTest, RangesAndTextLimitsHold) {
  auto model = fresh();
  // Out-of-range values are clamped, not refused: -500 becomes the slider minimum of -200, and 11
  // becomes 10.
  model->setSlider("baroggquality", -500);
  EXPECT_EQ(model->slider("baroggquality"), -200);
  model->setNumber("ecuegrap", 11);
  EXPECT_EQ(model->number("ecuegrap"), 10);
  // Here index 3 does not select an item; list() then reports -1.
  model->setList("namecom", 3);
  EXPECT_EQ(model->list("namecom"), -1);
  // A line break would end the settings line and start another.
  EXPECT_FALSE(model->setText("ecuename", "a.ape\n[misc]\nskin=3"));
  // Here 0xC3 is a UTF-8 lead byte with no continuation byte after it, so the text is not valid
  // UTF-8 and is refused.
  EXPECT_FALSE(model->setText("ecuename", "bad\xC3"));
  // 256 characters are refused while 255 are accepted, so 255 is the longest folder text allowed.
  EXPECT_FALSE(model->setText("efolder", "/" + std::string(255, 'a')));
  EXPECT_TRUE(model->setText("efolder", std::string(255, 'a')));
  // Every refused setText call left the previous value in place.
  EXPECT_EQ(model->text("ecuename"), "CDImage.ape");
  // An unknown control name throws, and so does calling list() on cnorm.
  EXPECT_THROW(model->check("nosuchcontrol"), std::invalid_argument);
  EXPECT_THROW(model->list("cnorm"), std::invalid_argument);
}

}  // namespace
}  // namespace sondrel::settings::test
