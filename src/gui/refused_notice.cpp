#include "gui/refused_notice.h"

#include <QMessageBox>

namespace sondrel::gui {
namespace {
// More lines than this make a tooltip taller than a screen.
constexpr size_t kTooltipLines = 12;

QString line(const shell::RefusedFile& file) {
  return QString::fromStdString(file.path) + ": " + QString::fromStdString(file.reason);
}
}  // namespace

RefusedNotice::RefusedNotice(QWidget* parent) : QToolButton(parent) {
  setObjectName("btnrefused");
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(this, &QToolButton::clicked, this, &RefusedNotice::showDetails);
  hide();
}

void RefusedNotice::takeFrom(shell::FileList& list) {
  for (const shell::RefusedFile& file : list.refusedFiles()) {
    const bool known = std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return f.path == file.path; });
    if (!known) files_.push_back(file);
  }
  list.clearRefusedFiles();
  refresh();
}

void RefusedNotice::refresh() {
  const size_t n = files_.size();
  setVisible(n > 0);
  if (n == 0) return;
  setText(n == 1 ? QStringLiteral("1 file could not be added") : QString("%1 files could not be added").arg(n));
  QStringList lines;
  for (size_t i = 0; i < n && i < kTooltipLines; ++i) lines << line(files_[i]);
  if (n > kTooltipLines) lines << QString("... and %1 more: click for the whole list").arg(n - kTooltipLines);
  setToolTip(lines.join('\n'));
}

void RefusedNotice::showDetails() {
  if (files_.empty()) return;
  QStringList lines;
  for (const auto& file : files_) lines << line(file);
  QMessageBox box(QMessageBox::Information, "Sondrel", text() + ":", QMessageBox::Ok, window());
  box.setObjectName("refusedfiles");
  // The reasons of a few files are read at once; of many, in the details.
  if (files_.size() <= kTooltipLines) box.setInformativeText(lines.join('\n'));
  else box.setDetailedText(lines.join('\n'));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
  files_.clear();
  refresh();
}

}  // namespace sondrel::gui
