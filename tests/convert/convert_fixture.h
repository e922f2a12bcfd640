// The converter as the tests drive it: a list, settings in a scratch folder,
// a recorder for what the windows would show, and real encoders beside the
// build. Shared by the conversion tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "convert/converter.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"
#include "support/recording_port.h"
#include "support/test_support.h"

namespace sondrel::test {

class RecordingProgress : public convert::ProgressView {
 public:
  void setCaption(const std::string& c) override { caption = c; }
  void setFileLabel(const std::string& t) override { labels.push_back(t); }
  void setFileProgress(int p) override {
    file = p;
    if (onProgress) onProgress();
  }
  void setTotalProgress(int p) override { total = std::clamp(p, 0, maximum); }
  int totalMaximum() const override { return maximum; }
  // As the window's bar does: a position above a lowered maximum resets the
  // bar, which then never reads full again by itself.
  void setTotalMaximum(int m) override {
    maximum = m;
    if (total > maximum) total = -1;
  }
  bool isShowing() const override { return shown; }
  void showProgress() override { shown = true; }
  std::string caption;
  std::vector<std::string> labels;
  int file = 0, total = 0, maximum = 0;
  bool shown = false;
  std::function<void()> onProgress;
};

struct ConvertFixture : ::testing::Test {
  test::TempDir dir;
  audio::Engine engine;
  test::RecordingPort port;
  shell::FileList list{engine, port};
  settings::SettingsModel settings{dir.path() / "qorv", dir.path().string() + "/music/"};
  RecordingProgress progress;
  std::string outDir = dir.path().string() + "/out/";
  std::unique_ptr<convert::Converter> converter = makeConverter(test::buildDir().string() + "/");

  std::unique_ptr<convert::Converter> makeConverter(const std::string& programFolder) {
    // One file at a time unless a test asks for more: the cases here follow
    // the order of a batch in list order.
    settings.setNumber("spinjobs", 1);
    auto c = std::make_unique<convert::Converter>(engine, settings, list, port, progress, programFolder);
    c->setOutputFolder(outDir);
    return c;
  }
  std::string copy(const std::string& name, const std::string& as) {
    const std::string to = dir.file(as);
    std::filesystem::copy_file(fixture(name), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }
};

// Processes this process has started and not yet waited for.
int childProcesses();

// The names in `folder`, hidden ones too; empty for a missing folder.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace sondrel::test
