/*
 * Turns the tree view into a flat, row-selecting list that edits nothing itself and reports to its
 * owner through three signals. Enter becomes playRequested, and Space flips the check state
 * through the model's setData. A drag from this list ends in rowDropped, and a drop from outside
 * ends in filesDropped with the local paths. paintEvent draws emptyHint_ over the viewport when
 * there is no model or the model has no rows.
 */
#include "gui/audio_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace sondrel::gui {

AudioListView::AudioListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // One frame round the whole row with the focus, not round one of its cells.
  setAllColumnsShowFocus(true);
}

void AudioListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Only keys pressed without modifiers are taken here, so Shift+Space or Ctrl+Enter still reach
  // the base view's own handling.
  if (current.isValid() && model() && event->modifiers() == Qt::NoModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      emit playRequested();
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Space) {
      // The check box sits in the first column, whichever cell has the focus.
      const QModelIndex box = model()->index(current.row(), 0);
      // Anything but Qt::Checked, a partial or empty state included, counts as unticked and so
      // becomes ticked.
      const bool ticked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      model()->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

void AudioListView::setEmptyHint(const QString& hint) {
  emptyHint_ = hint;
  viewport()->update();
}

void AudioListView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  // With rows present nothing is added to the base drawing; without a model the hint is drawn as
  // on an empty list.
  if (model() && model()->rowCount() > 0) return;
  QPainter painter(viewport());
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(20);
  painter.setFont(font);
  // The list's own text colour: the skins keep it readable on the list, and dimmed when disabled.
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QPoint(160, 120), emptyHint_);
}

void AudioListView::dragEnterEvent(QDragEnterEvent* event) {
  // Enter and move accept the same drags: ones from this list or ones carrying URLs. Anything else
  // is refused.
  if (event->source() == this || event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void AudioListView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this || event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void AudioListView::dropEvent(QDropEvent* event) {
  if (event->source() == this) {
    // A drop below the last row finds no index and is sent as -1.
    const QModelIndex target = indexAt(event->position().toPoint());
    emit rowDropped(target.isValid() ? target.row() : -1);
    event->setDropAction(Qt::IgnoreAction);  // the list has moved the row itself
    event->accept();
    return;
  }
  std::vector<std::string> paths;
  // URLs that are not local files are skipped, so the drop can be accepted with an empty path
  // list.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  emit filesDropped(paths);
}

}  // namespace sondrel::gui
