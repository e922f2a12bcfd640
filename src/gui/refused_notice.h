// The status bar's word on files that could not be added to the list: how
// many, with each name and the reason in its tooltip and, on a click, in a
// box that lists them all. Nothing a person asked to add is left out without
// a word; the notice stays until it has been opened.
#pragma once

#include <QToolButton>
#include <vector>

#include "shell/file_list.h"

namespace sondrel::gui {

class RefusedNotice : public QToolButton {
  Q_OBJECT
 public:
  explicit RefusedNotice(QWidget* parent = nullptr);

  // Takes over what `list` could not add since it was last asked (and clears
  // it there), beside what the notice already holds.
  void takeFrom(shell::FileList& list);
  const std::vector<shell::RefusedFile>& files() const { return files_; }
  // The box with every file and its reason; the notice is done with after it.
  void showDetails();

 private:
  void refresh();

  std::vector<shell::RefusedFile> files_;
};

}  // namespace sondrel::gui
