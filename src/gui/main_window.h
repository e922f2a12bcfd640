// The main window: menus, tool buttons, the file list, the status bar, and
// the commands that work on the list. Commands whose work belongs to the
// converter, the player, the options and the property window are present with
// their captions and enabling rules; those parts connect their handlers.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "convert/output_format.h"
#include "session/session.h"
#include "settings/settings_host.h"
#include "settings/settings_model.h"
#include "shell/file_list.h"
#include "shell/reading_pool.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace sondrel::gui {

class AudioListView;
class FileListModel;
class Tfrmoption;
class Tfrmenc;
class Tfrmprop;
class PositionBar;
class TSpectrum;
class CutSplitView;
class DialogFolders;
class RefusedNotice;

class Tfrmmain : public QMainWindow, public shell::UserPort, public settings::SettingsHost {
  Q_OBJECT
 public:
  // Shows `session` and attaches itself as its front end while it lives.
  Tfrmmain(session::Session& session, QStringList commandLineFiles, QWidget* splash = nullptr);
  ~Tfrmmain() override;

  shell::FileList& fileList() { return session_.fileList(); }
  settings::SettingsModel& settings() { return session_.settings(); }
  convert::Converter& converter() { return session_.converter(); }
  Tfrmenc* progressWindow() { return frmenc_; }
  Tfrmprop* propertyWindow() { return frmprop_; }
  AudioListView* audioList() const { return audiolist_; }

  const session::Folders& folders() const { return session_.folders(); }
  const std::string& outputFolder() const { return outputFolder_; }

  // Sets the enabled states of the tool buttons and menu items that depend on
  // the list and on playback.
  void RefreshCommands();
  // Skin by name, hue turned by `hueDegrees`; the skin manager's switch.
  void applySkin(const QString& name, int hueDegrees);

  // UserPort
  void showError(const std::string& text) override;
  void showInfo(const std::string& text) override;
  void setStatus(int panel, const std::string& text) override;
  void processEvents() override;

  // SettingsHost: the session has loaded the font already.
  bool loadSoundFont(const std::string&) override { return true; }
  void outputFolderChanged(const std::string& folder) override;
  void skinChanged(const std::string& name, int hue) override;
  void information(const std::string& text) override;
  void settingChanged(const std::string& control) override;

 public slots:
  void btnaddClick();
  void AddFolder1Click();
  void btndelClick();
  void ClearFileList1Click();
  void SelectAll1Click();
  void SelectNone1Click();
  void InvertSelection1Click();
  void ItemUP1Click();
  void ItemDown1Click();
  void audiolistClick();
  void ContentsandIndex1Click();
  void WebSite1Click();
  void MailUs1Click();
  void About1Click();
  void GotoOutPutFolder1Click();
  void SetOutPutFolder1Click();
  void btnoptionClick();
  // The property window for the selected row.
  void btnpropClick();
  // The "Convert to" commands (format 1..10) and the list's "Convert".
  void convertTo(convert::OutputFormat format);
  void Convert1Click();
  // The disc image (or multi-track output) with its cue sheet.
  void ConverttoCUE1Click();
  // Playback: the selected row, pause or resume, stop, a press on the bar,
  // and the tick that draws the spectrum and the play cursor.
  void btnplayClick();
  void btnpauseClick();
  void btnstopClick();
  // The rows before and after the one played, in the list's order.
  void btnprevClick();
  void btnnextClick();
  void PBMouseDown(int x, Qt::MouseButton button);
  void FFTTimerTimer();
  // The cut view and the split editor of the selected row.
  void CutAudio1Click();
  void SplitAudio1Click();
  CutSplitView* cutSplitView() const { return cutSplit_; }
  // Adds files and folders (Add, Add Folder, a drop, the command line): a
  // few files at once; folders and many files in the background, their rows
  // arriving in batches while the window goes on, until done or Esc.
  void addInBackground(std::vector<shell::AddSource> sources);
  bool isAdding() const { return addingTimer_.isActive(); }
  void stopAdding();
  // A click on a column header: sorts the rows by it, a second click the other way.
  void sortByColumn(int column);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  void buildPopupMenus();
  void PopupMenu1Popup(const QPoint& at);
  QAction* action(QMenu* menu, const char* name, const char* caption);
  void tintToolIcons();
  void keepToolBarWhole();
  // Resizes to `wanted`, or to what the screen has room for.
  void fitOnScreen(QSize wanted);
  // Files the list could not add, named in the status bar.
  void showRefusedFiles();
  void syncSelectionToList();
  void syncSelectionFromList();
  void playerChanged();
  void refreshSpectrumBackdrop();
  // Shows, beside the status panels, the cut or split the next conversion
  // command converts instead of the checked rows.
  void showPrepared();
  // The window a message box belongs above: the one the user works in.
  QWidget* messageOwner();
  // The first selected row, its check box ticked as a click would; -1 when none.
  int tickSelectedRow();
  void addingTick();
  void finishAdding();

  session::Session& session_;
  QStringList commandLineFiles_;
  QWidget* splash_;
  Tfrmoption* frmoption_ = nullptr;
  Tfrmenc* frmenc_ = nullptr;
  Tfrmprop* frmprop_ = nullptr;
  QString skinName_;
  bool splashShowing_ = true;
  FileListModel* model_ = nullptr;
  AudioListView* audiolist_ = nullptr;
  TSpectrum* paintFrame_ = nullptr;
  PositionBar* positionBar_ = nullptr;
  CutSplitView* cutSplit_ = nullptr;
  QTimer fftTimer_;
  QTimer timer1_;
  QLabel* panels_[3] = {nullptr, nullptr, nullptr};
  QLabel* preparedPanel_ = nullptr;
  QToolButton* clearPrepared_ = nullptr;
  RefusedNotice* refusedNotice_ = nullptr;
  std::unique_ptr<DialogFolders> dialogFolders_;
  QMenu* popupMenu1_ = nullptr;
  QMenu* popupMenu2_ = nullptr;
  QTimer timer2_;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QToolButton*> buttons_;
  std::map<std::string, QIcon> toolShapes_;  // the tool buttons' icons before tinting
  std::string outputFolder_;
  QTimer addingTimer_;
  QString statusBeforeAdding_;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
  bool firstShow_ = true;
  bool syncingSelection_ = false;
};

}  // namespace sondrel::gui
