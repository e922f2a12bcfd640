// The split editor "frmsplit": the time stamps at which the row being split
// is cut into tracks, entered as hours, minutes and seconds, listed ascending
// with a tick each. It stays on top of the main window and is not modal.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "playback/split_table.h"

class QListWidget;
class QPushButton;
class QSpinBox;

namespace sondrel::gui {

class Tfrmsplit : public QDialog {
  Q_OBJECT
 public:
  // Works on `table`, which outlives the window.
  Tfrmsplit(playback::SplitTable& table, QWidget* parent);

  // Told after every change of the stamps or their ticks (the markers follow).
  void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 public slots:
  void btnaddClick();
  void btndelClick();
  void btneditClick();
  void splitlistClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int enteredTime() const;
  void rebuildList();
  // A refused stamp's message, in a box of this window's own: a box of the
  // main window's would open below this one.
  void showRefusal(const std::string& text);

  playback::SplitTable& table_;
  std::function<void()> changed_;
  QListWidget* splitlist_ = nullptr;
  QSpinBox* hedit_ = nullptr;
  QSpinBox* medit_ = nullptr;
  QSpinBox* sedit_ = nullptr;
  QPushButton* btnedit_ = nullptr;
  int EditIndex = -1;
  bool rebuilding_ = false;
};

}  // namespace sondrel::gui
