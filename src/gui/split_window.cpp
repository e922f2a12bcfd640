/*
 * Shows the SplitTable's stamps as checkable list rows and edits them through three spin boxes.
 * Each change goes to the table first; the list is then rebuilt from it in table order, and the
 * changed handler is called. A click on a row loads its stamp into the boxes and enables Edit;
 * showEvent resets that state each time the window opens.
 */
#include "gui/split_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace sondrel::gui {
namespace {

// A named spin box accepting 0 to maximum.
QSpinBox* spinEdit(QWidget* parent, const char* name, int maximum) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(name);
  edit->setRange(0, maximum);
  return edit;
}

}  // namespace

Tfrmsplit::Tfrmsplit(playback::SplitTable& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), table_(table) {
  setObjectName("frmsplit");
  setWindowTitle("Split Editor");
  setModal(false);
  auto* grid = new QGridLayout(this);
  splitlist_ = new QListWidget(this);
  splitlist_->setObjectName("splitlist");
  grid->addWidget(splitlist_, 0, 0, 1, 4);
  grid->addWidget(new QLabel("Time-stamp:", this), 1, 0);
  hedit_ = spinEdit(this, "hedit", 24);
  medit_ = spinEdit(this, "medit", 59);
  sedit_ = spinEdit(this, "sedit", 59);
  grid->addWidget(hedit_, 1, 1);
  grid->addWidget(medit_, 1, 2);
  grid->addWidget(sedit_, 1, 3);
  grid->addWidget(new QLabel("Hour", this), 2, 1);
  grid->addWidget(new QLabel("Min", this), 2, 2);
  grid->addWidget(new QLabel("Sec", this), 2, 3);
  auto* btnadd = new QPushButton("Add time-stamp ", this);
  btnadd->setObjectName("btnadd");
  auto* btndel = new QPushButton("Del time-stamp ", this);
  btndel->setObjectName("btndel");
  btnedit_ = new QPushButton("Edit time-stamp ", this);
  btnedit_->setObjectName("btnedit");
  grid->addWidget(btnadd, 3, 0);
  grid->addWidget(btndel, 3, 1, 1, 2);
  grid->addWidget(btnedit_, 3, 3);
  connect(btnadd, &QPushButton::clicked, this, &Tfrmsplit::btnaddClick);
  connect(btndel, &QPushButton::clicked, this, &Tfrmsplit::btndelClick);
  connect(btnedit_, &QPushButton::clicked, this, &Tfrmsplit::btneditClick);
  connect(splitlist_, &QListWidget::itemClicked, this, &Tfrmsplit::splitlistClick);
  // Setting check states in rebuildList fires itemChanged too; the flag keeps those from being
  // written back to the table as user ticks.
  connect(splitlist_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (rebuilding_) return;
    // The list row is the table index, since the list is built in table order.
    table_.setTicked(splitlist_->row(item), item->checkState() == Qt::Checked);
    if (changed_) changed_();
  });
}

void Tfrmsplit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each opening starts with no row picked and the boxes at 0:00:00.
  btnedit_->setEnabled(false);
  EditIndex = -1;
  hedit_->setValue(0);
  medit_->setValue(0);
  sedit_->setValue(0);
  rebuildList();
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
}

void Tfrmsplit::showRefusal(const std::string& text) {
  QMessageBox::critical(this, QStringLiteral("Sondrel"), QString::fromStdString(text), QMessageBox::Ok);
}

// 1 h 2 min 3 s gives 3723 seconds.
int Tfrmsplit::enteredTime() const { return hedit_->value() * 3600 + medit_->value() * 60 + sedit_->value(); }

void Tfrmsplit::rebuildList() {
  rebuilding_ = true;
  splitlist_->clear();
  for (int i = 0; i < table_.count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(table_.line(i)), splitlist_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(table_.ticked(i) ? Qt::Checked : Qt::Unchecked);
  }
  rebuilding_ = false;
  // Every rebuild calls the handler, so the markers follow adds, deletions and edits.
  if (changed_) changed_();
}

void Tfrmsplit::btnaddClick() {
  const playback::SplitTable::Refusal r = table_.add(enteredTime());
  if (r.refused) {
    // A refusal with an empty message is silent.
    if (!r.message.empty()) showRefusal(r.message);
    return;
  }
  rebuildList();
}

void Tfrmsplit::btndelClick() {
  const int line = splitlist_->currentRow();
  // Only a row that is both current and selected is deleted; a current row whose selection was
  // cleared is not.
  if (line < 0 || !splitlist_->currentItem() || !splitlist_->currentItem()->isSelected()) return;
  table_.remove(line);
  // Rows after the deleted one shift up, so a remembered index would point at the wrong stamp.
  EditIndex = -1;
  btnedit_->setEnabled(false);
  rebuildList();
}

void Tfrmsplit::splitlistClick() {
  const QList<QListWidgetItem*> picked = splitlist_->selectedItems();
  EditIndex = picked.isEmpty() ? -1 : splitlist_->row(picked.front());
  if (EditIndex < 0) return;
  const int s = table_.stamp(EditIndex);
  hedit_->setValue(s / 3600);
  // 3723 s splits into 1, 2 and 3.
  medit_->setValue(s % 3600 / 60);
  sedit_->setValue(s % 60);
  btnedit_->setEnabled(true);
}

void Tfrmsplit::btneditClick() {
  if (EditIndex < 0) return;
  const playback::SplitTable::Refusal r = table_.edit(EditIndex, enteredTime());
  if (r.refused) {
    // On refusal EditIndex and the boxes stay, so the stamp can be corrected and tried again.
    if (!r.message.empty()) showRefusal(r.message);
    return;
  }
  EditIndex = -1;
  rebuildList();
  btnedit_->setEnabled(false);
}

}  // namespace sondrel::gui
