/*
 * A dialog with a tree of nodes on the left, a stack of all option pages on the right and the
 * Default, Apply and Ok buttons below. Each tree node stores its own index in Qt::UserRole. The
 * first four are top-level pages, node 4 is "Encoding", and its children are the format pages;
 * pageOfNode turns a node index into a stack index. Every page is built once in the constructor
 * and shares one OptionBinder. Its edited signal refreshes the controls and then the pattern
 * preview. Each showing refreshes from the model and reopens on the first page.
 */
#include "gui/option_window.h"

#include "gui/option_binder.h"
#include "gui/option_pages.h"
#include "settings/settings_model.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sondrel::gui {

// The options window shows the settings catalog and model; it speaks their terms.
using namespace settings;
namespace {

// Tree node 4, "Encoding", only groups the format pages; every other node n
// shows page n, or n - 1 after it.
constexpr int kEncodingNode = 4;

// Nodes after Encoding shift down by one, for example node 5 shows page 4. Node 4 itself is
// filtered out before this is called.
int pageOfNode(int node) { return node > kEncodingNode ? node - 1 : node; }

// The index stored here is read back in treeoptChange.
QTreeWidgetItem* node(const char* caption, int index) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromUtf8(caption)});
  item->setData(0, Qt::UserRole, index);
  return item;
}

}  // namespace

// The binder is parented to the dialog, so it lives as long as the window.
Tfrmoption::Tfrmoption(SettingsModel& model, QWidget* parent)
    : QDialog(parent), model_(model), binder_(new OptionBinder(model, this)) {
  setObjectName(QStringLiteral("frmoption"));
  setWindowTitle(QStringLiteral("Options"));

  treeopt_ = new QTreeWidget;
  treeopt_->setObjectName(QStringLiteral("treeopt"));
  treeopt_->setHeaderHidden(true);
  treeopt_->setColumnCount(1);
  treeopt_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Counts nodes in the order they are added, top-level ones first and then Encoding's children,
  // which is the numbering pageOfNode expects.
  int index = 0;
  for (int page = 0; page < kEncodingNode; ++page)
    treeopt_->addTopLevelItem(node(kOptionPages[static_cast<std::size_t>(page)].treeText, index++));
  QTreeWidgetItem* encoding = node("Encoding", index++);
  treeopt_->addTopLevelItem(encoding);
  for (int page = kWavPage; page < kPageCount; ++page)
    encoding->addChild(node(kOptionPages[static_cast<std::size_t>(page)].treeText, index++));
  treeopt_->expandAll();
  // Nodes never collapse: the format pages stay in reach.
  treeopt_->setItemsExpandable(false);
  treeopt_->setRootIsDecorated(false);
  // Any collapse that still happens is undone at once.
  connect(treeopt_, &QTreeWidget::itemCollapsed, treeopt_, [this](QTreeWidgetItem* item) { treeopt_->expandItem(item); });
  connect(treeopt_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { treeoptChange(current); });
  // Wide enough for the widest page caption, plus two indentation steps for the child level and
  // some margin.
  int widest = 0;
  for (const OptionPage& page : kOptionPages)
    widest = std::max(widest, treeopt_->fontMetrics().horizontalAdvance(QString::fromUtf8(page.treeText)));
  treeopt_->setFixedWidth(widest + 2 * treeopt_->indentation() + 24);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("sPageControl1"));
  // Pages are added in index order, so a stack index is always a page index.
  for (int page = 0; page < kPageCount; ++page) pages_->addWidget(buildOptionPage(page, *binder_, model_, this));

  auto* defaults = new QPushButton(QStringLiteral("&Default"));
  defaults->setObjectName(QStringLiteral("sButton1"));
  auto* apply = new QPushButton(QStringLiteral("&Apply"));
  apply->setObjectName(QStringLiteral("Btnok"));
  auto* ok = new QPushButton(QStringLiteral("&Ok"));
  ok->setObjectName(QStringLiteral("sButton2"));
  connect(defaults, &QPushButton::clicked, this, &Tfrmoption::sButton1Click);
  connect(apply, &QPushButton::clicked, this, &Tfrmoption::BtnokClick);
  connect(ok, &QPushButton::clicked, this, &Tfrmoption::sButton2Click);

  auto* product = new QLabel(QStringLiteral("Sondrel"));
  QFont font = product->font();
  font.setBold(true);
  font.setItalic(true);
  font.setPointSizeF(font.pointSizeF() * 1.5);
  product->setFont(font);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(product);
  buttons->addStretch();
  buttons->addWidget(defaults);
  buttons->addWidget(apply);
  buttons->addWidget(ok);

  auto* body = new QHBoxLayout;
  body->addWidget(treeopt_);
  body->addWidget(pages_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  // Slots run in the order they were connected, so the controls are refreshed before the preview
  // reads the pattern.
  connect(binder_, &OptionBinder::edited, binder_, &OptionBinder::refresh);
  connect(binder_, &OptionBinder::edited, this, &Tfrmoption::showPatternPreview);
  // A fixed dialog of at least 532 x 312, grown to what the desktop's fonts need.
  setFixedSize(sizeHint().expandedTo(QSize(532, 312)));
}

// The stack's index, which equals the page index used by the model's defaults.
int Tfrmoption::activePage() const { return pages_->currentIndex(); }

void Tfrmoption::setPatternPreview(PatternPreview preview) {
  preview_ = std::move(preview);
  showPatternPreview();
}

// The preview label comes from the Output page and is found by its object name; there is nothing
// to do without it. An empty result, from no preview function or no selected row, shows the hint.
// The label is enabled only while the namecom list value is 2.
void Tfrmoption::showPatternPreview() {
  auto* label = findChild<QLabel*>(QStringLiteral("lpatternpreview"));
  if (!label) return;
  const std::string& pattern = model_.text("epattern");
  const std::string path = preview_ ? preview_(pattern) : std::string();
  label->setText(path.empty() ? QStringLiteral("Select a row of the list to see where the pattern puts it.")
                              : QStringLiteral("Selected row: ") + QString::fromStdString(path));
  label->setEnabled(model_.list("namecom") == 2);
}

void Tfrmoption::showEvent(QShowEvent* event) {
  // Settings may have been loaded or changed since the window was made.
  binder_->refresh();
  showPatternPreview();
  // Setting the current item may not emit currentItemChanged if that node is already current, so
  // the stack is set directly as well.
  treeopt_->setCurrentItem(treeopt_->topLevelItem(0));
  pages_->setCurrentIndex(0);
  treeopt_->scrollToTop();
  QDialog::showEvent(event);
}

void Tfrmoption::treeoptChange(QTreeWidgetItem* current) {
  // A null current item, as when the tree is cleared, is ignored.
  if (!current) return;
  const int index = current->data(0, Qt::UserRole).toInt();
  // The Encoding node has no page, so the page already shown stays.
  if (index == kEncodingNode) return;
  pages_->setCurrentIndex(pageOfNode(index));
}

// Only the visible page's settings go back to their defaults.
void Tfrmoption::sButton1Click() {
  model_.restorePageDefaults(activePage());
  binder_->refresh();
}

void Tfrmoption::BtnokClick() {
  const SaveResult result = model_.save();
  if (!result.ok) {
    // The settings stay in force; the window stays open so the user can try
    // again or close it with "&Ok".
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromStdString(result.message));
    return;
  }
  // The dialog closes only after a successful save.
  accept();
}

// Closes without saving.
void Tfrmoption::sButton2Click() { accept(); }

}  // namespace sondrel::gui
