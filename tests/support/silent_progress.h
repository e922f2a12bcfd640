// A progress view for conversions run by tests: it keeps the caption and the
// total bar's maximum, which the converter reads back, and shows nothing.
#pragma once

#include <string>

#include "convert/progress_view.h"

namespace sondrel::test {

class SilentProgress : public convert::ProgressView {
 public:
  void setCaption(const std::string& text) override { caption = text; }
  void setFileLabel(const std::string&) override {}
  void setFileProgress(int) override {}
  void setTotalProgress(int) override {}
  int totalMaximum() const override { return maximum; }
  void setTotalMaximum(int m) override { maximum = m; }
  bool isShowing() const override { return true; }
  void showProgress() override {}

  std::string caption;
  int maximum = 0;
};

}  // namespace sondrel::test
