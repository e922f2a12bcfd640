// The property window "Property": the general facts of one row and its six
// tag fields, which "&Apply" writes back to the file.
#pragma once

#include <QDialog>
#include <string>

#include "formats/file_info.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace sondrel::shell {
struct FileRow;
class UserPort;
}  // namespace sondrel::shell
namespace sondrel::convert {
class TagTransfer;
}

namespace sondrel::gui {

class Tfrmprop : public QDialog {
  Q_OBJECT
 public:
  Tfrmprop(const convert::TagTransfer& tags, shell::UserPort& port, QWidget* parent);

  // Fills the window from a row: the General page from the list's columns and
  // the file information, the Tag page from the row's tags.
  void FillProperties(const shell::FileRow& row);

  // The index of `genre` in the genre list, which gains the text as a new
  // item when it does not hold it; 0 (the empty item) for an empty text.
  int genreIndex(const QString& genre);

  int tagTarget() const { return target_; }

 private:
  void FormCreate();
  void btnappClick();

  const convert::TagTransfer& tags_;
  shell::UserPort& port_;
  std::string fileName_;
  int target_ = formats::target::kNone;
  QTabWidget* pages_ = nullptr;
  QWidget* tagsheet_ = nullptr;
  QLabel *lname_ = nullptr, *ltype_ = nullptr, *lpath_ = nullptr, *ltime_ = nullptr, *lsize_ = nullptr,
         *linfo_ = nullptr;
  QLineEdit *etit_ = nullptr, *eart_ = nullptr, *ealb_ = nullptr, *eyear_ = nullptr;
  QComboBox* gencom_ = nullptr;
  QPlainTextEdit* ecomment_ = nullptr;
  QPushButton* btnapp_ = nullptr;
};

}  // namespace sondrel::gui
