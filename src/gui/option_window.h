// The options window "Options": a tree of pages on the left, one page of
// settings at a time, and the "&Default", "&Apply" and "&Ok" buttons.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QShowEvent;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sondrel::settings {
class SettingsModel;
}  // namespace sondrel::settings

namespace sondrel::gui {

class OptionBinder;

class Tfrmoption : public QDialog {
  Q_OBJECT

 public:
  // The window shows and edits the model, which it does not own. What a change
  // means for the rest of the program is the model's host's business (the
  // session's), never the window's: it only edits.
  explicit Tfrmoption(settings::SettingsModel& model, QWidget* parent = nullptr);

  int activePage() const;

  // Where the naming pattern puts the list's selected row (relative to the
  // output folder), shown under the pattern; empty when no row is selected.
  using PatternPreview = std::function<std::string(const std::string& pattern)>;
  void setPatternPreview(PatternPreview preview);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void treeoptChange(QTreeWidgetItem* node);
  void sButton1Click();  // "&Default": the active page's defaults
  void BtnokClick();     // "&Apply": save and close
  void sButton2Click();  // "&Ok": close; the changes stay in force for this run
  void showPatternPreview();

  settings::SettingsModel& model_;
  OptionBinder* binder_;
  QTreeWidget* treeopt_;
  QStackedWidget* pages_;
  PatternPreview preview_;
};

}  // namespace sondrel::gui
