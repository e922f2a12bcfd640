#include "gui/property_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "convert/tag_transfer.h"
#include "formats/genres.h"
#include "formats/tag_writer.h"
#include "shell/file_list.h"
#include "shell/user_port.h"

namespace sondrel::gui {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* valueLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

Tfrmprop::Tfrmprop(const convert::TagTransfer& tags, shell::UserPort& port, QWidget* parent)
    : QDialog(parent), tags_(tags), port_(port) {
  FormCreate();
}

void Tfrmprop::FormCreate() {
  setObjectName("frmprop");
  setWindowTitle("Property");
  setModal(true);
  resize(360, 273);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("sPageControl1");

  auto* general = new QWidget(pages_);
  general->setObjectName("sTabSheet1");
  auto* facts = new QFormLayout(general);
  lname_ = valueLabel(general, "lname");
  ltype_ = valueLabel(general, "ltype");
  lpath_ = valueLabel(general, "lpath");
  ltime_ = valueLabel(general, "ltime");
  lsize_ = valueLabel(general, "lsize");
  linfo_ = valueLabel(general, "linfo");
  facts->addRow("File Name:", lname_);
  facts->addRow("File Type:", ltype_);
  facts->addRow("File Path:", lpath_);
  facts->addRow("File Length:", ltime_);
  facts->addRow("File Size:", lsize_);
  facts->addRow("File Info:", linfo_);
  pages_->addTab(general, "General");

  tagsheet_ = new QWidget(pages_);
  tagsheet_->setObjectName("tagsheet");
  auto* fields = new QFormLayout(tagsheet_);
  etit_ = edit(tagsheet_, "etit");
  eart_ = edit(tagsheet_, "eart");
  ealb_ = edit(tagsheet_, "ealb");
  eyear_ = edit(tagsheet_, "eyear");
  gencom_ = new QComboBox(tagsheet_);
  gencom_->setObjectName("gencom");
  gencom_->setEditable(false);
  // One empty item, then the genres in table order: item n + 1 is genre n.
  gencom_->addItem(QString());
  for (std::string_view genre : formats::genreTable()) gencom_->addItem(QString::fromUtf8(genre.data(), qsizetype(genre.size())));
  ecomment_ = new QPlainTextEdit(tagsheet_);
  ecomment_->setObjectName("ecomment");
  fields->addRow("Title:", etit_);
  fields->addRow("Artist:", eart_);
  fields->addRow("Album:", ealb_);
  fields->addRow("Year:", eyear_);
  fields->addRow("Genre:", gencom_);
  fields->addRow("Comment:", ecomment_);
  pages_->addTab(tagsheet_, "Tag");

  btnapp_ = new QPushButton("&Apply", this);
  btnapp_->setObjectName("btnapp");
  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("sButton1");
  connect(btnapp_, &QPushButton::clicked, this, &Tfrmprop::btnappClick);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnapp_);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);
}

int Tfrmprop::genreIndex(const QString& genre) {
  if (genre.isEmpty()) return 0;
  for (int i = 1; i < gencom_->count(); ++i)
    if (gencom_->itemText(i) == genre) return i;
  gencom_->addItem(genre);
  return gencom_->count() - 1;
}

void Tfrmprop::FillProperties(const shell::FileRow& row) {
  const std::string& path = row.item->fileName;
  const size_t slash = path.find_last_of('/');
  fileName_ = path;
  lname_->setText(qs(slash == std::string::npos ? path : path.substr(slash + 1)));
  lpath_->setText(qs(slash == std::string::npos ? std::string{} : path.substr(0, slash + 1)));
  ltype_->setText(qs(row.typeText));
  ltime_->setText(qs(row.lengthText));
  lsize_->setText(qs(row.sizeText));

  const formats::FileInfo info = tags_.BuildFileInfo(*row.item, row.caption);
  linfo_->setText(qs(info.text.empty() ? row.infoText : info.text));
  target_ = info.target;
  etit_->setText(qs(info.tags.title));
  eart_->setText(qs(info.tags.artist));
  ealb_->setText(qs(info.tags.album));
  eyear_->setText(qs(info.tags.year));
  gencom_->setCurrentIndex(genreIndex(qs(info.tags.genre)));
  ecomment_->setPlainText(qs(info.tags.comment));
  tagsheet_->setEnabled(info.tagsEditable);
  btnapp_->setEnabled(info.tagsEditable);
  pages_->setCurrentIndex(0);
}

void Tfrmprop::btnappClick() {
  formats::TagWrite write;
  write.values.title = etit_->text().toStdString();
  write.values.artist = eart_->text().toStdString();
  write.values.album = ealb_->text().toStdString();
  write.values.year = eyear_->text().toStdString();
  write.values.genre = gencom_->currentText().toStdString();
  write.values.comment = ecomment_->toPlainText().toStdString();
  const std::string failure = formats::writeTags(target_, fileName_, write);
  if (!failure.empty()) port_.showError(failure);
  done(1);
}

}  // namespace sondrel::gui
