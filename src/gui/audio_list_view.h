// The list view of the main window: draws the hint on an empty list, takes
// files dropped from the desktop and rows dragged within itself, and answers
// the keys of a list: Enter plays the row with the focus, Space ticks or
// unticks its check box.
#pragma once

#include <QString>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

namespace sondrel::gui {

class AudioListView : public QTreeView {
  Q_OBJECT
 public:
  explicit AudioListView(QWidget* parent = nullptr);

  // The words drawn on the list while it has no rows.
  QString emptyHint() const { return emptyHint_; }
  void setEmptyHint(const QString& hint);

 signals:
  // Paths dropped from the desktop, in the order delivered.
  void filesDropped(const std::vector<std::string>& paths);
  // A row dragged inside the list was let go over `targetRow` (-1: no row
  // under the pointer).
  void rowDropped(int targetRow);
  // Enter (or Return) on the row with the focus.
  void playRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QString emptyHint_ = QStringLiteral("Drag Audio files Here");
};

}  // namespace sondrel::gui
