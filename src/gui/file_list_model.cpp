/*
 * Adapts shell::FileList to Qt's table model. It registers as the list's observer on construction
 * and unregisters on destruction. Each observer callback maps one-to-one onto the matching
 * begin/end or dataChanged call, so the list must call them in pairs around its changes. Reads
 * come straight from the list's rows. The only write is the check box, passed to setChecked and
 * announced by checkToggled.
 */
#include "gui/file_list_model.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace sondrel::gui {
namespace {
const char* const kHeaders[] = {"File Name", "Length", "Size", "Type", "File Information"};

QIcon iconForExtension(const std::string& ext) {
  const QMimeDatabase mimes;
  // The base name "x" lets the MIME database match on the extension alone, without reading any
  // file.
  const QMimeType type = mimes.mimeTypeForFile("x" + QString::fromStdString(ext), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  // Falls back from the type's icon to its generic icon, then to a generic audio icon, then to the
  // style's volume icon.
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = QIcon::fromTheme("audio-x-generic");
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
  return icon;
}
}  // namespace

FileListModel::FileListModel(shell::FileList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  list_.setObserver(this);
}

FileListModel::~FileListModel() { list_.setObserver(nullptr); }

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.rowCount(); }
int FileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // Refuses a row index past the list's end.
  if (!index.isValid() || index.row() >= list_.rowCount()) return {};
  const shell::FileRow& row = list_.row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(row.caption);
        case 1: return QString::fromStdString(row.lengthText);
        case 2: return QString::fromStdString(row.sizeText);
        case 3: return QString::fromStdString(row.typeText);
        case 4: return QString::fromStdString(row.infoText);
      }
      break;
    case Qt::ToolTipRole:
      // A name or a text cut short by its column is read whole here; the
      // name's tooltip also says where the file is.
      if (index.column() == 0) {
        const QString caption = QString::fromStdString(row.caption);
        if (!row.item || row.item->fileName.empty()) return caption;
        const QString path = QString::fromStdString(row.item->fileName);
        // The path is shown alone when it already ends in "/caption"; otherwise the caption and
        // the path are shown on two lines.
        return path.endsWith("/" + caption) ? path : caption + "\n" + path;
      }
      return data(index, Qt::DisplayRole);
    case Qt::CheckStateRole:
      if (index.column() == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
      break;
    case Qt::DecorationRole:
      if (index.column() == 0) {
        auto it = icons_.find(row.iconExtension);
        // Filled lazily from a const method, which is why icons_ is mutable.
        if (it == icons_.end()) it = icons_.emplace(row.iconExtension, iconForExtension(row.iconExtension)).first;
        return it->second;
      }
      break;
    case Qt::BackgroundRole:
      // Fixed alternating colours with black text, whatever the palette.
      return index.row() % 2 == 0 ? QColor(Qt::white) : QColor(235, 235, 235);
    case Qt::ForegroundRole:
      return QColor(Qt::black);
  }
  return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
    return QString(kHeaders[section]);
  return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  // An invalid index (the space below the rows) takes drops but cannot be dragged, so rows can be
  // dropped past the last one.
  if (index.isValid()) f |= Qt::ItemIsDragEnabled;
  // Only the first column is checkable, which the view's Space key relies on.
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
  // Any value other than Qt::Checked unticks the row.
  list_.setChecked(index.row(), value.toInt() == Qt::Checked);
  emit checkToggled();
  return true;
}

void FileListModel::rowsAboutToBeInserted(int first, int last) { beginInsertRows({}, first, last); }
void FileListModel::rowsInserted() { endInsertRows(); }
void FileListModel::rowsAboutToBeRemoved(int first, int last) { beginRemoveRows({}, first, last); }
void FileListModel::rowsRemoved() { endRemoveRows(); }
// All five columns of the changed rows are marked.
void FileListModel::rowsChanged(int first, int last) { emit dataChanged(index(first, 0), index(last, 4)); }
void FileListModel::focusChanged(int row) { emit focusMoved(row); }
void FileListModel::rowsAboutToBeReset() { beginResetModel(); }
void FileListModel::rowsReset() { endResetModel(); }

}  // namespace sondrel::gui
