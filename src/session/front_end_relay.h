// The session's parts talk to the person through these relays, so a session
// can be built before its front end exists and outlive it: until a front end
// is attached, messages go nowhere and progress is only counted.
#pragma once

#include <string>

#include "convert/progress_view.h"
#include "settings/settings_host.h"
#include "shell/user_port.h"

namespace sondrel::session {

class UserPortRelay : public shell::UserPort {
 public:
  void attach(shell::UserPort* port) { port_ = port; }
  void showError(const std::string& text) override {
    if (port_) port_->showError(text);
  }
  void showInfo(const std::string& text) override {
    if (port_) port_->showInfo(text);
  }
  void setStatus(int panel, const std::string& text) override {
    if (port_) port_->setStatus(panel, text);
  }
  void processEvents() override {
    if (port_) port_->processEvents();
  }

 private:
  shell::UserPort* port_ = nullptr;
};

class ProgressRelay : public convert::ProgressView {
 public:
  void attach(convert::ProgressView* view) { view_ = view; }
  void setCaption(const std::string& caption) override {
    if (view_) view_->setCaption(caption);
  }
  void setFileLabel(const std::string& text) override {
    if (view_) view_->setFileLabel(text);
  }
  void setFileProgress(int percent) override {
    if (view_) view_->setFileProgress(percent);
  }
  void setTotalProgress(int position) override {
    if (view_) view_->setTotalProgress(position);
  }
  int totalMaximum() const override { return view_ ? view_->totalMaximum() : maximum_; }
  void setTotalMaximum(int maximum) override {
    maximum_ = maximum;
    if (view_) view_->setTotalMaximum(maximum);
  }
  bool isShowing() const override { return view_ ? view_->isShowing() : true; }
  void showProgress() override {
    if (view_) view_->showProgress();
  }
  void setBatchProgress(const convert::BatchProgress& progress) override {
    if (view_) view_->setBatchProgress(progress);
  }

 private:
  convert::ProgressView* view_ = nullptr;
  int maximum_ = 0;
};

}  // namespace sondrel::session
