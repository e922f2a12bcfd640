#include "gui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "convert/converter.h"
#include "gui/about_window.h"
#include "gui/audio_list_view.h"
#include "gui/cut_split_view.h"
#include "gui/dialog_folders.h"
#include "gui/eliding_label.h"
#include "gui/file_list_model.h"
#include "gui/open_address.h"
#include "gui/option_window.h"
#include "gui/own_icons.h"
#include "gui/position_bar.h"
#include "gui/progress_window.h"
#include "gui/property_window.h"
#include "gui/refused_notice.h"
#include "gui/side_band_menu.h"
#include "gui/skin_style.h"
#include "gui/skins.h"
#include "gui/tinted_icon.h"
#include "gui/spectrum_view.h"
#include "playback/player.h"
#include "shell/extensions.h"
#include "shell/folders.h"

namespace sondrel::gui {
namespace {

constexpr const char* kWebSite = "https://www.sondrel-audio.org/";
constexpr const char* kMailAddress = "mailto:support@sondrel-audio.org";

// Turns "Label|*.a;*.b|Label|*.c" into the filters a Qt file dialog takes.
QStringList dialogFilters(const char* filter) {
  const QStringList parts = QString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return filters;
}

const char* const kConvertActions[] = {"ConverttoWAVE2", "Converttomp32",     "ConverttoWMA2",     "ConverttoOGG2",
                                       "ConverttoAPE1",  "ConverttoFlac1",    "ConverttoWavPack1", "ConverttoMPC1",
                                       "ConverttoAACMP41", "ConverttoCUE1",   "ConverttoOPUS1"};
// The index of "Convert to CUE" among them; Opus, added later, comes after it.
constexpr int kCueAction = 9;
constexpr int kConvertActionCount = 11;
const char* const kRowActions[] = {"ItemUP1", "ItemDown1", "Property2", "DeleteFile1", "cutaudio2", "SplitAudio2"};
const char* const kRowButtons[] = {"btndel", "btnplay", "btnprop"};
// Buttons that play another row of the list: there must be rows.
const char* const kListButtons[] = {"btnprev", "btnnext"};
constexpr int kOutputPanelWidth = 300;
// While files are added, the rows read so far are appended this often, each
// time for at most this long, so the window never waits long for its turn.
constexpr int kAddingInterval = 25;
constexpr auto kAddingSlice = std::chrono::milliseconds(30);
// Up to this many files (and no folder) are added before the command returns.
constexpr int kFilesAtOnce = 32;

// "12,400": a count as people read it.
QString groupedCount(size_t count) {
  QString digits = QString::number(count);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
  return digits;
}
// At most what the status bar has left beside the other panels at the
// window's smallest width; a wider window shows the notice whole.
constexpr int kPreparedPanelWidth = 230;

// Why `path` will not be added, when that is known before the list tries
// (empty when it may be): `typeTaken` is the list's test of the route it came
// by. Folders are left to the folder scan, which judges their files.
std::string notAddable(const std::string& path, bool (*typeTaken)(const std::string&)) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) {
    // A dropped folder is scanned unless a dot in its name looks like an
    // extension to the list.
    return typeTaken == shell::isDroppable && !std::filesystem::path(path).extension().empty()
               ? "a folder whose name has a dot is not searched; drop the files themselves"
               : std::string();
  }
  if (!typeTaken(path)) return "not a type of file Sondrel adds";
  if (access(path.c_str(), R_OK) != 0) return "cannot be read";
  return {};
}

// The desktop's key for a command; `fallback` where the desktop names none
// (a bare X server names no Preferences key, and no Quit key offscreen).
QList<QKeySequence> keysOf(QKeySequence::StandardKey key, const char* fallback) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(key);
  if (keys.isEmpty()) keys << QKeySequence(QString::fromLatin1(fallback));
  return keys;
}

// An item of the list's pop-up shows the key of the main menu's item of the
// same command. Only shows it: the key itself belongs to the main menu, and a
// second action with it would make the key ambiguous while the pop-up is open.
void showKey(QAction* popupItem, const QString& key) {
  QString caption = popupItem->text();
  caption.truncate(caption.indexOf('\t') < 0 ? caption.size() : caption.indexOf('\t'));
  popupItem->setText(caption + '\t' + key);
}

}  // namespace

Tfrmmain::Tfrmmain(session::Session& session, QStringList commandLineFiles, QWidget* splash)
    : session_(session), commandLineFiles_(std::move(commandLineFiles)), splash_(splash) {
  FormCreate();
}

Tfrmmain::~Tfrmmain() {
  fileList().stopAdding();
  session_.player().setListener(nullptr);
  session_.player().StopPlayback();
  session_.attach(nullptr, nullptr);
  // The model stops observing before the window goes.
  delete model_;
  model_ = nullptr;
}

void Tfrmmain::FormCreate() {
  setObjectName("frmmain");
  setWindowTitle("Sondrel");
  useSkinStyle();
  useOwnIconsWhereThemeHasNone(folders().icons());
  setWindowIcon(QIcon::fromTheme("sondrel"));
  outputFolder_ = folders().music;
  dialogFolders_ = std::make_unique<DialogFolders>(folders().data + "qorv.ini", folders().music);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  positionBar_ = new PositionBar(central);
  layout->addWidget(positionBar_);
  audiolist_ = new AudioListView(central);
  audiolist_->setObjectName("audiolist");
  model_ = new FileListModel(fileList());
  audiolist_->setModel(model_);
  audiolist_->header()->resizeSection(0, 200);
  audiolist_->header()->resizeSection(1, 60);
  audiolist_->header()->resizeSection(2, 60);
  // Wide enough for the information of a usual file.
  audiolist_->header()->resizeSection(4, 310);
  // The name takes what the window gains; the other columns keep their widths.
  audiolist_->header()->setStretchLastSection(false);
  audiolist_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(audiolist_);
  setCentralWidget(central);

  buildPopupMenus();
  buildMenus();
  buildToolBar();
  buildStatusBar();
  keepToolBarWhole();
  fitOnScreen(QSize(800, 560));

  connect(audiolist_, &QAbstractItemView::clicked, this, [this] { audiolistClick(); });
  // Straight to the handler: the pop-up's own item is disabled whenever the
  // pop-up last opened on no row.
  connect(audiolist_, &QAbstractItemView::doubleClicked, this, &Tfrmmain::btnplayClick);
  connect(audiolist_, &AudioListView::playRequested, this, &Tfrmmain::btnplayClick);
  connect(model_, &FileListModel::checkToggled, this, [this] { audiolistClick(); });
  connect(audiolist_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    syncSelectionToList();
    RefreshCommands();
  });
  // The commands follow every change of the rows, whoever makes it: the
  // command line, a menu, the keyboard, a drop or a conversion.
  connect(model_, &QAbstractItemModel::rowsInserted, this, &Tfrmmain::RefreshCommands);
  // A new row is counted just after it is announced: look again once it is.
  connect(model_, &QAbstractItemModel::rowsInserted, this, &Tfrmmain::RefreshCommands, Qt::QueuedConnection);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &Tfrmmain::RefreshCommands);
  connect(model_, &QAbstractItemModel::dataChanged, this, &Tfrmmain::RefreshCommands);
  connect(model_, &QAbstractItemModel::modelReset, this, &Tfrmmain::RefreshCommands);
  connect(audiolist_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { fileList().setFocused(current.isValid() ? current.row() : -1); });
  connect(model_, &FileListModel::focusMoved, this, [this](int row) {
    audiolist_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    syncSelectionFromList();
  });
  connect(audiolist_, &AudioListView::filesDropped, this, [this](const std::vector<std::string>& paths) {
    // The list leaves out what it does not take by its type; a name dropped
    // on purpose is still worth a word.
    for (const std::string& path : paths)
      if (const std::string why = notAddable(path, shell::isDroppable); !why.empty()) fileList().refuse(path, why);
    addInBackground(shell::FileList::dropSources(paths));
  });
  // After a sort or a large delete every row may be another: the view takes
  // the rows' own selection and focus again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    syncSelectionFromList();
    const int focused = fileList().focused();
    if (focused >= 0)
      audiolist_->selectionModel()->setCurrentIndex(model_->index(focused, 0), QItemSelectionModel::NoUpdate);
  });
  audiolist_->header()->setSectionsClickable(true);
  connect(audiolist_->header(), &QHeaderView::sectionClicked, this, &Tfrmmain::sortByColumn);
  addingTimer_.setInterval(kAddingInterval);
  connect(&addingTimer_, &QTimer::timeout, this, &Tfrmmain::addingTick);
  connect(audiolist_, &AudioListView::rowDropped, this, [this](int target) {
    audiolist_->setUpdatesEnabled(false);
    fileList().moveFocusedTo(target);
    audiolist_->setUpdatesEnabled(true);
  });
  connect(audiolist_, &QWidget::customContextMenuRequested, this, &Tfrmmain::PopupMenu1Popup);
  qApp->installEventFilter(this);

  connect(actions_["Play1"], &QAction::triggered, this, &Tfrmmain::btnplayClick);
  connect(buttons_["btnplay"], &QToolButton::clicked, this, &Tfrmmain::btnplayClick);
  connect(buttons_["btnprop"], &QToolButton::clicked, this, &Tfrmmain::btnpropClick);
  connect(buttons_["btnpause"], &QToolButton::clicked, this, &Tfrmmain::btnpauseClick);
  connect(buttons_["btnstop"], &QToolButton::clicked, this, &Tfrmmain::btnstopClick);
  connect(buttons_["btnprev"], &QToolButton::clicked, this, &Tfrmmain::btnprevClick);
  connect(buttons_["btnnext"], &QToolButton::clicked, this, &Tfrmmain::btnnextClick);
  connect(positionBar_, &PositionBar::pressed, this, &Tfrmmain::PBMouseDown);
  cutSplit_ = new CutSplitView(session_, *positionBar_, *this, this, [this] { btnplayClick(); });
  connect(positionBar_, &PositionBar::moved, cutSplit_, &CutSplitView::PBMouseMove);
  connect(positionBar_, &PositionBar::released, cutSplit_, &CutSplitView::PBMouseUp);
  connect(positionBar_, &PositionBar::left, cutSplit_, &CutSplitView::PBMouseLeave);
  connect(cutSplit_, &CutSplitView::preparedChanged, this, &Tfrmmain::showPrepared);
  connect(clearPrepared_, &QToolButton::clicked, cutSplit_, &CutSplitView::clearPrepared);
  for (const char* name : {"CutAudio1", "cutaudio2"})
    connect(actions_[name], &QAction::triggered, this, &Tfrmmain::CutAudio1Click);
  for (const char* name : {"SplitAudio1", "SplitAudio2"})
    connect(actions_[name], &QAction::triggered, this, &Tfrmmain::SplitAudio1Click);
  session_.player().setListener([this] { playerChanged(); });
  // Two ticks, as ever: a fast one for the spectrum and a slow one that
  // keeps the cursor moving should the fast one be starved.
  fftTimer_.setInterval(33);
  timer1_.setInterval(1000);
  connect(&fftTimer_, &QTimer::timeout, this, &Tfrmmain::FFTTimerTimer);
  connect(&timer1_, &QTimer::timeout, this, &Tfrmmain::FFTTimerTimer);
  fftTimer_.start();
  timer1_.start();

  frmenc_ = new Tfrmenc(settings(), *this, this);
  frmenc_->setCancelHandler([this] {
    converter().cancel();
    RefreshCommands();  // no row is ticked any more
  });
  session_.attach(this, frmenc_, this);
  frmprop_ = new Tfrmprop(session_.tags(), *this, this);

  timer2_.setSingleShot(true);
  timer2_.setInterval(1000);
  connect(&timer2_, &QTimer::timeout, this, [this] {
    if (splash_) splash_->close();
    splashShowing_ = false;
    if (!skinName_.isEmpty()) applySkin(skinName_, settings().slider("barskinhue"));
  });

  const std::string& dataFolder = folders().data;
  std::error_code ec;
  if (!std::filesystem::is_directory(dataFolder, ec) && !shell::ForceFolder(dataFolder)) {
    // The program goes on without a skin; settings then take their defaults.
    showError("Cannot create " + dataFolder);
    return;
  }
  applySkin(skinName(readSkinNumber(dataFolder + "qorv.ini", 1)), 0);
}

void Tfrmmain::applySkin(const QString& name, int hueDegrees) {
  const QString sheet = loadSkin(folders().skin(), name, hueDegrees);
  if (sheet.isEmpty()) return;
  skinName_ = name;
  qApp->setStyleSheet(sheet);
  tintToolIcons();
  keepToolBarWhole();
  // The analyser blends with the tool bar: it takes the new background, and
  // what it shows is drawn again over it at once.
  refreshSpectrumBackdrop();
}

void Tfrmmain::fitOnScreen(QSize wanted) {
  // A large font or a scaled screen must not push the window past the screen.
  if (const QScreen* screen = this->screen()) {
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    wanted = wanted.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));
  }
  resize(wanted);
}

void Tfrmmain::keepToolBarWhole() {
  // Below the width of all its buttons the bar would fold Options and Help
  // away behind its extension arrow.
  if (auto* bar = findChild<QToolBar*>("CoolBar1")) {
    bar->ensurePolished();
    setMinimumWidth(bar->sizeHint().width());
  }
}

void Tfrmmain::tintToolIcons() {
  // Theme and style icons are drawn for a light bar; the skin's own text
  // colours keep them visible on any bar, and dimmed when disabled.
  for (auto& [name, button] : buttons_) {
    button->ensurePolished();
    const QPalette& p = button->palette();
    button->setIcon(tintedIcon(toolShapes_[name], p.color(QPalette::Active, QPalette::ButtonText),
                               p.color(QPalette::Disabled, QPalette::ButtonText), button->iconSize()));
  }
}

QAction* Tfrmmain::action(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  actions_[name] = a;
  return a;
}

void Tfrmmain::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  connect(action(file, "AddFolder1", "Add Folder"), &QAction::triggered, this, &Tfrmmain::AddFolder1Click);
  connect(action(file, "AddFile1", "Add File"), &QAction::triggered, this, &Tfrmmain::btnaddClick);
  connect(action(file, "DeleteFile1", "Delete File"), &QAction::triggered, this, &Tfrmmain::btndelClick);
  connect(action(file, "ClearFileList1", "Clear File List"), &QAction::triggered, this,
          &Tfrmmain::ClearFileList1Click);
  file->addSeparator();
  connect(action(file, "Exit1", "Exit"), &QAction::triggered, this, &QWidget::close);
  // The keys every desktop program has. Adding a folder has no standard
  // key; it takes the one of opening, with Shift.
  actions_["AddFile1"]->setShortcuts(keysOf(QKeySequence::Open, "Ctrl+O"));
  actions_["AddFolder1"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
  actions_["DeleteFile1"]->setShortcuts(keysOf(QKeySequence::Delete, "Del"));
  actions_["Exit1"]->setShortcuts(keysOf(QKeySequence::Quit, "Ctrl+Q"));

  QMenu* edit = menuBar()->addMenu("&Edit");
  connect(action(edit, "SelectAll1", "Select All"), &QAction::triggered, this, &Tfrmmain::SelectAll1Click);
  actions_["SelectAll1"]->setShortcuts(keysOf(QKeySequence::SelectAll, "Ctrl+A"));
  connect(action(edit, "SelectNone1", "Select None"), &QAction::triggered, this, &Tfrmmain::SelectNone1Click);
  connect(action(edit, "InvertSelection1", "Invert Selection"), &QAction::triggered, this,
          &Tfrmmain::InvertSelection1Click);
  edit->addSeparator();
  connect(action(edit, "ItemUP1", "Item UP"), &QAction::triggered, this, &Tfrmmain::ItemUP1Click);
  connect(action(edit, "ItemDown1", "Item Down"), &QAction::triggered, this, &Tfrmmain::ItemDown1Click);
  edit->addSeparator();
  action(edit, "Property2", "Property");

  QMenu* act = menuBar()->addMenu("&Action");
  const char* captions[] = {"Convert to WAVE",   "Convert to MP3",     "Convert to WMA", "Convert to OGG",
                            "Convert to APE",    "Convert to FLAC",    "Convert to WavPack", "Convert to MPC",
                            "Convert to AAC/MP4", "Convert to CUE", "Convert to OPUS"};
  for (int i = 0; i < kConvertActionCount; ++i) action(act, kConvertActions[i], captions[i]);
  act->addSeparator();
  action(act, "cutaudio2", "Cut Audio");
  action(act, "SplitAudio2", "Split Audio");

  QMenu* pref = menuBar()->addMenu("&Preference");
  connect(action(pref, "Options1", "Options"), &QAction::triggered, this, &Tfrmmain::btnoptionClick);
  actions_["Options1"]->setShortcuts(keysOf(QKeySequence::Preferences, "Ctrl+,"));
  connect(action(pref, "GotoOutPutFolder1", "Go to Output Folder"), &QAction::triggered, this,
          &Tfrmmain::GotoOutPutFolder1Click);

  QMenu* help = menuBar()->addMenu("&Help");
  connect(action(help, "ContentsandIndex1", "Contents and Index"), &QAction::triggered, this,
          &Tfrmmain::ContentsandIndex1Click);
  actions_["ContentsandIndex1"]->setShortcuts(keysOf(QKeySequence::HelpContents, "F1"));
  connect(action(help, "WebSite1", "Web Site"), &QAction::triggered, this, &Tfrmmain::WebSite1Click);
  connect(action(help, "MailUs1", "Mail Us"), &QAction::triggered, this, &Tfrmmain::MailUs1Click);
  help->addSeparator();
  connect(action(help, "About1", "About"), &QAction::triggered, this, &Tfrmmain::About1Click);

  for (int i = 0; i < kConvertActionCount; ++i) {
    if (i == kCueAction) continue;
    const convert::OutputFormat format = *convert::defaultFormatAt(i);
    connect(actions_[kConvertActions[i]], &QAction::triggered, this, [this, format] { convertTo(format); });
  }
  connect(actions_["Convert1"], &QAction::triggered, this, &Tfrmmain::Convert1Click);
  connect(actions_["ConverttoCUE1"], &QAction::triggered, this, &Tfrmmain::ConverttoCUE1Click);

  // The menu items and the tool buttons of the same command share a handler,
  // each connected to it on its own: an item of the list's pop-up follows the
  // pop-up's enabling, which must not reach the main menu or the tool bar.
  for (const char* name : {"Property1", "Property2"})
    connect(actions_[name], &QAction::triggered, this, &Tfrmmain::btnpropClick);

  const auto keyText = [this](const char* item) {
    return actions_[item]->shortcut().toString(QKeySequence::NativeText);
  };
  showKey(actions_["AddAudioFile1"], keyText("AddFile1"));
  showKey(actions_["DeleteFile2"], keyText("DeleteFile1"));
  showKey(actions_["SelectAll2"], keyText("SelectAll1"));
  showKey(actions_["Play1"], QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText));

  for (int i = 0; i < kConvertActionCount; ++i) {
    const auto popupItems = popupMenu2_->actions();
    for (QAction* item : popupItems)
      if (item->property("format").toInt() == i) connect(item, &QAction::triggered, actions_[kConvertActions[i]], &QAction::trigger);
  }
}

void Tfrmmain::buildPopupMenus() {
  popupMenu1_ = new SideBandMenu(QStringLiteral("Sondrel"), this);
  popupMenu1_->setObjectName("PopupMenu1");
  QMenu* p = popupMenu1_;
  action(p, "Convert1", "Convert");
  p->addSeparator();
  action(p, "CutAudio1", "Cut Audio");
  action(p, "SplitAudio1", "Split Audio");
  p->addSeparator();
  connect(action(p, "SetOutPutFolder1", "Set Output Folder"), &QAction::triggered, this,
          &Tfrmmain::SetOutPutFolder1Click);
  p->addSeparator();
  connect(action(p, "AddAudioFile1", "Add Audio File"), &QAction::triggered, this, &Tfrmmain::btnaddClick);
  connect(action(p, "DeleteFile2", "Delete File"), &QAction::triggered, this, &Tfrmmain::btndelClick);
  p->addSeparator();
  action(p, "Play1", "Play Audio File");
  p->addSeparator();
  connect(action(p, "SelectAll2", "Select All"), &QAction::triggered, this, &Tfrmmain::SelectAll1Click);
  connect(action(p, "SelectNone2", "Select None"), &QAction::triggered, this, &Tfrmmain::SelectNone1Click);
  p->addSeparator();
  action(p, "Property1", "Property");

  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName("PopupMenu2");
  const std::pair<int, const char*> items[] = {{0, "Convert to WAVE"},     {-1, nullptr},
                                               {1, "Convert to MP3"},      {2, "Convert to WMA"},
                                               {3, "Convert to OGG"},      {-1, nullptr},
                                               {4, "Convert to APE"},      {5, "Convert to FLAC"},
                                               {6, "Convert to WavPAck"},  {-1, nullptr},
                                               {7, "Convert to MPC"},      {8, "Convert  to AAC/MP4"},
                                               {-1, nullptr},              {9, "Convert to CUE"},
                                               {10, "Convert to OPUS"}};
  for (const auto& [format, caption] : items) {
    if (!caption) {
      popupMenu2_->addSeparator();
      continue;
    }
    popupMenu2_->addAction(caption)->setProperty("format", format);
  }
}

void Tfrmmain::buildToolBar() {
  QToolBar* bar = addToolBar("CoolBar1");
  bar->setObjectName("CoolBar1");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  struct Button {
    const char* name;
    const char* caption;
    const char* icon;                 // the desktop theme's icon
    QStyle::StandardPixmap fallback;  // where the theme has none
    const char* trigger;              // the action whose handler the button runs
  };
  // Previous and Next stand on either side of Play, Pause and Stop.
  const Button buttons[] = {{"btnconvert", "Convert", "view-refresh", QStyle::SP_BrowserReload, nullptr},
                            {"btnadd", "Add", "list-add", QStyle::SP_DialogOpenButton, "AddFile1"},
                            {"btndel", "Delete", "list-remove", QStyle::SP_TrashIcon, "DeleteFile1"},
                            {"btnprev", "Previous", "media-skip-backward", QStyle::SP_MediaSkipBackward, nullptr},
                            {"btnplay", "Play", "media-playback-start", QStyle::SP_MediaPlay, nullptr},
                            {"btnpause", "Pause", "media-playback-pause", QStyle::SP_MediaPause, nullptr},
                            {"btnstop", "Stop", "media-playback-stop", QStyle::SP_MediaStop, nullptr},
                            {"btnnext", "Next", "media-skip-forward", QStyle::SP_MediaSkipForward, nullptr},
                            {"btnprop", "Property", "document-properties", QStyle::SP_FileDialogDetailedView, nullptr},
                            {"btnoption", "Options", "preferences-system", QStyle::SP_FileDialogListView, "Options1"},
                            {"btnhelp", "Help", "help-contents", QStyle::SP_DialogHelpButton, "ContentsandIndex1"}};
  for (const auto& b : buttons) {
    auto* button = new QToolButton(bar);
    button->setObjectName(b.name);
    button->setText(b.caption);
    toolShapes_[b.name] = QIcon::fromTheme(b.icon, style()->standardIcon(b.fallback));
    button->setIcon(toolShapes_[b.name]);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (b.trigger) connect(button, &QToolButton::clicked, actions_[b.trigger], &QAction::trigger);
    bar->addWidget(button);
    buttons_[b.name] = button;
  }
  // The tool buttons name the keys of their commands.
  for (const auto& [button, item] : {std::pair{"btnadd", "AddFile1"}, std::pair{"btndel", "DeleteFile1"},
                                     std::pair{"btnoption", "Options1"}, std::pair{"btnhelp", "ContentsandIndex1"}})
    buttons_[button]->setToolTip(buttons_[button]->text() + " (" +
                                 actions_[item]->shortcut().toString(QKeySequence::NativeText) + ")");
  buttons_["btnconvert"]->setMenu(popupMenu2_);
  buttons_["btnconvert"]->setPopupMode(QToolButton::InstantPopup);
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  paintFrame_ = new TSpectrum(bar);
  bar->addWidget(paintFrame_);
}

void Tfrmmain::buildStatusBar() {
  statusBar()->setObjectName("sStatusBar1");
  const int widths[] = {260, 150, kOutputPanelWidth};
  const char* texts[] = {"Welcome to use Sondrel", "Total Selected:0", "Output folder: /"};
  for (int i = 0; i < 3; ++i) {
    // The name of the row playing and the output folder may be longer than
    // their panels: they are shortened in the middle rather than cut off.
    panels_[i] = i != 1 ? new ElidingLabel(statusBar()) : new QLabel(statusBar());
    panels_[i]->setText(texts[i]);
    panels_[i]->setObjectName(QString("panel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    statusBar()->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  // A prepared cut or split outlives its window and decides what every
  // "Convert to" converts: it is named here for as long as it holds.
  preparedPanel_ = new ElidingLabel(statusBar());
  preparedPanel_->setObjectName("panelprepared");
  clearPrepared_ = new QToolButton(statusBar());
  clearPrepared_->setObjectName("btnclearprepared");
  clearPrepared_->setText("Clear");
  clearPrepared_->setToolTip("Convert the checked rows again");
  statusBar()->addPermanentWidget(preparedPanel_);
  statusBar()->addPermanentWidget(clearPrepared_);
  preparedPanel_->hide();
  clearPrepared_->hide();
  refusedNotice_ = new RefusedNotice(statusBar());
  statusBar()->addPermanentWidget(refusedNotice_);
}

void Tfrmmain::showRefusedFiles() {
  if (refusedNotice_) refusedNotice_->takeFrom(fileList());
}

void Tfrmmain::showPrepared() {
  const std::string text = cutSplit_->prepared().statusText();
  preparedPanel_->setText(QString::fromStdString(text));
  preparedPanel_->setVisible(!text.empty());
  clearPrepared_->setVisible(!text.empty());
  // The notice needs room more than the output folder does, which the
  // options show in full.
  panels_[2]->setMinimumWidth(text.empty() ? kOutputPanelWidth : 0);
  preparedPanel_->setMinimumWidth(
      std::min(preparedPanel_->fontMetrics().horizontalAdvance(preparedPanel_->text()), kPreparedPanelWidth));
}

void Tfrmmain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstShow_) return;
  RefreshCommands();
  settings().load();
  outputFolderChanged(settings().text("efolder"));
  timer2_.start();
  firstShow_ = false;
  std::vector<shell::AddSource> files;
  for (const QString& arg : commandLineFiles_) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(arg.toStdString(), ec).lexically_normal().string();
    if (const std::string why = notAddable(path, shell::IsSupportedFile); !why.empty()) fileList().refuse(path, why);
    // A folder named on the command line is added as Add Folder adds one.
    else files.push_back({path, std::filesystem::is_directory(path, ec), true});
  }
  addInBackground(std::move(files));
  RefreshCommands();
}

bool Tfrmmain::eventFilter(QObject* watched, QEvent* event) {
  // Esc stops the adding under way, keeping the rows already there.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isAdding()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      stopAdding();
      return true;
    }
  }
  // The Delete key deletes the selected rows from any control of the window.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      btndelClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::RefreshCommands() {
  const shell::CommandStates s = fileList().commandStates(session_.player().exists());
  buttons_["btnconvert"]->setEnabled(s.convert);
  for (const char* name : kConvertActions) actions_[name]->setEnabled(s.convert);
  for (const char* name : kRowActions) actions_[name]->setEnabled(s.rowCommands);
  for (const char* name : kRowButtons) buttons_[name]->setEnabled(s.rowCommands);
  for (const char* name : kListButtons) buttons_[name]->setEnabled(fileList().rowCount() > 0);
  buttons_["btnpause"]->setEnabled(s.transport);
  buttons_["btnstop"]->setEnabled(s.transport);
}

void Tfrmmain::PopupMenu1Popup(const QPoint& at) {
  const bool selected = fileList().hasSelection();
  actions_["Convert1"]->setEnabled(fileList().checkedCount() != 0);
  for (const char* name : {"CutAudio1", "SplitAudio1", "DeleteFile2", "Play1", "Property1"})
    actions_[name]->setEnabled(selected);
  popupMenu1_->popup(audiolist_->viewport()->mapToGlobal(at));
}

void Tfrmmain::syncSelectionToList() {
  if (syncingSelection_) return;
  // By the selection's ranges: asking row by row costs a walk of the ranges
  // for each of a hundred thousand rows.
  const int rows = fileList().rowCount();
  std::vector<char> selected(static_cast<size_t>(rows), 0);
  for (const QItemSelectionRange& range : audiolist_->selectionModel()->selection())
    for (int i = std::max(range.top(), 0); i <= range.bottom() && i < rows; ++i) selected[static_cast<size_t>(i)] = 1;
  for (int i = 0; i < rows; ++i) fileList().setSelected(i, selected[static_cast<size_t>(i)] != 0);
}

void Tfrmmain::syncSelectionFromList() {
  syncingSelection_ = true;
  // One range for each run of selected rows.
  QItemSelection selection;
  const int rows = fileList().rowCount();
  for (int i = 0; i < rows; ++i) {
    if (!fileList().row(i).selected) continue;
    int last = i;
    while (last + 1 < rows && fileList().row(last + 1).selected) ++last;
    selection.append(QItemSelectionRange(model_->index(i, 0), model_->index(last, 4)));
    i = last;
  }
  audiolist_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  syncingSelection_ = false;
}

void Tfrmmain::addInBackground(std::vector<shell::AddSource> sources) {
  if (sources.empty()) {
    showRefusedFiles();
    return;
  }
  // A few files are there at once, as ever; a folder or many files come in
  // the background, after whatever is still coming.
  const bool few = sources.size() <= static_cast<size_t>(kFilesAtOnce) &&
                   std::none_of(sources.begin(), sources.end(), [](const shell::AddSource& s) { return s.folder; });
  if (few && !isAdding()) {
    fileList().addSources(std::move(sources));
    showRefusedFiles();
    RefreshCommands();
    return;
  }
  if (!isAdding()) statusBeforeAdding_ = panels_[0]->text();
  fileList().startAdding(std::move(sources));
  addingTimer_.start();
}

void Tfrmmain::addingTick() {
  // A conversion works through the rows as they stand: new ones wait for it.
  if (frmenc_ && frmenc_->isVisible()) return;
  if (fileList().appendAdded(kAddingSlice)) {
    setStatus(0, "Adding... " + groupedCount(fileList().addingCount()).toStdString() + " files");
    return;
  }
  finishAdding();
}

void Tfrmmain::finishAdding() {
  addingTimer_.stop();
  panels_[0]->setText(statusBeforeAdding_);
  showRefusedFiles();
  RefreshCommands();
}

void Tfrmmain::stopAdding() {
  fileList().stopAdding();
  finishAdding();
}

void Tfrmmain::sortByColumn(int column) {
  static constexpr shell::SortKey kKeys[] = {shell::SortKey::Name, shell::SortKey::Length, shell::SortKey::Size,
                                             shell::SortKey::Type};
  if (column < 0 || column > 3) return;
  sortDescending_ = column == sortColumn_ && !sortDescending_;
  sortColumn_ = column;
  syncSelectionToList();
  fileList().sortBy(kKeys[column], sortDescending_);
  audiolist_->header()->setSortIndicatorShown(true);
  audiolist_->header()->setSortIndicator(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// --- List commands ---

void Tfrmmain::btnaddClick() {
  QFileDialog dialog(this, "Select Audio Files", QString::fromStdString(dialogFolders_->startFolder()));
  dialog.setObjectName("audioopen");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(dialogFilters(shell::kOpenDialogFilter));
  if (dialog.exec() == QDialog::Accepted) {
    // The folder of the files chosen, also when a path was typed.
    if (!dialog.selectedFiles().isEmpty())
      dialogFolders_->remember(QFileInfo(dialog.selectedFiles().front()).absolutePath().toStdString());
    std::vector<shell::AddSource> files;
    for (const QString& f : dialog.selectedFiles()) files.push_back({f.toStdString(), false, false});
    addInBackground(std::move(files));
  }
  RefreshCommands();
}

void Tfrmmain::AddFolder1Click() {
  QFileDialog dialog(this, "Select a folder to add audio files", QString::fromStdString(dialogFolders_->startFolder()));
  dialog.setObjectName("folderopen");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString folder = dialog.selectedFiles().front();
    dialogFolders_->remember(folder.toStdString());
    addInBackground({shell::AddSource{folder.toStdString(), true, true}});
  }
  RefreshCommands();
}

void Tfrmmain::btndelClick() {
  syncSelectionToList();
  int first = -1;
  for (int i = 0; i < fileList().rowCount() && first < 0; ++i)
    if (fileList().row(i).selected) first = i;
  if (first < 0) return RefreshCommands();
  fileList().deleteSelected();
  // The row that takes the place of the first deleted one (or the last row)
  // is selected, with the focus: Delete can be pressed again at once.
  if (const int rows = fileList().rowCount(); rows > 0) {
    const int next = std::min(first, rows - 1);
    fileList().setSelected(next, true);
    audiolist_->selectionModel()->setCurrentIndex(model_->index(next, 0), QItemSelectionModel::NoUpdate);
    syncSelectionFromList();
  }
  RefreshCommands();
}

void Tfrmmain::ClearFileList1Click() {
  fileList().clear();
  RefreshCommands();
}

void Tfrmmain::SelectAll1Click() {
  fileList().selectAll();
  syncSelectionFromList();
}

void Tfrmmain::SelectNone1Click() {
  fileList().selectNone();
  syncSelectionFromList();
}

void Tfrmmain::InvertSelection1Click() {
  fileList().invertSelection();
  syncSelectionFromList();
}

void Tfrmmain::ItemUP1Click() {
  audiolist_->setUpdatesEnabled(false);
  fileList().moveUp();
  audiolist_->setUpdatesEnabled(true);
}

void Tfrmmain::ItemDown1Click() {
  audiolist_->setUpdatesEnabled(false);
  fileList().moveDown();
  audiolist_->setUpdatesEnabled(true);
}

void Tfrmmain::audiolistClick() {
  syncSelectionToList();
  fileList().listClicked();
  RefreshCommands();
}

// --- Playback ---

void Tfrmmain::btnplayClick() {
  syncSelectionToList();
  for (int row = 0; row < fileList().rowCount(); ++row) {
    if (!fileList().row(row).selected) continue;
    session_.player().setBarWidth(positionBar_->width());
    session_.player().PlayItem(row);
    break;
  }
  RefreshCommands();
}

void Tfrmmain::btnpauseClick() {
  playback::Player& player = session_.player();
  if (!player.exists()) return;
  player.TogglePause();
  cutSplit_->pauseClicked();
  buttons_["btnpause"]->setToolTip(player.state() == playback::PlayState::Paused ? "Resume Playing" : "Pasue Playing");
}

void Tfrmmain::btnstopClick() { session_.player().StopPlayback(); }

void Tfrmmain::btnprevClick() {
  session_.player().setBarWidth(positionBar_->width());
  session_.player().PlayPrevious();
}

void Tfrmmain::btnnextClick() {
  session_.player().setBarWidth(positionBar_->width());
  session_.player().PlayNext();
}

void Tfrmmain::PBMouseDown(int x, Qt::MouseButton button) {
  if (cutSplit_->PBMouseDown(x, button)) return;
  session_.player().seekToPixel(x);
}

int Tfrmmain::tickSelectedRow() {
  syncSelectionToList();
  for (int row = 0; row < fileList().rowCount(); ++row) {
    if (!fileList().row(row).selected) continue;
    if (!fileList().row(row).checked) {
      fileList().setChecked(row, true);
      audiolistClick();
    }
    return row;
  }
  return -1;
}

void Tfrmmain::CutAudio1Click() {
  const int row = tickSelectedRow();
  if (row < 0) return;
  session_.player().setBarWidth(positionBar_->width());
  cutSplit_->CutAudio1Click(row);
}

void Tfrmmain::SplitAudio1Click() {
  const int row = tickSelectedRow();
  if (row < 0) return;
  cutSplit_->SplitAudio1Click(row);
}

void Tfrmmain::FFTTimerTimer() {
  playback::Player& player = session_.player();
  if (!isVisible() || player.state() != playback::PlayState::Playing) return;
  paintFrame_->Draw(player.fftData());
  cutSplit_->drawBackdrop(player.cursorPixel());
  const int64_t position = player.position();
  const auto seconds = static_cast<int64_t>(player.bytesToSeconds(position));
  positionBar_->DrawTimeCursor(0, Qt::white, PositionBar::PlayCursor, player.cursorPixel(), seconds);
  positionBar_->update();
}

void Tfrmmain::playerChanged() {
  const playback::Player& player = session_.player();
  cutSplit_->playerChanged();
  positionBar_->setShowing(player.exists() || cutSplit_->CutViewOpen());
  // The play mode may have moved the selection to the next row.
  syncSelectionFromList();
  RefreshCommands();
  if (player.state() == playback::PlayState::Playing) refreshSpectrumBackdrop();
  // Nothing plays: the analyser shows nothing either.
  if (!player.exists()) paintFrame_->clearFrame();
}

void Tfrmmain::refreshSpectrumBackdrop() {
  // The tool bar's own background under the analyser, without its children.
  QWidget* bar = paintFrame_->parentWidget();
  QImage back(paintFrame_->size(), QImage::Format_RGB32);
  back.fill(Qt::black);
  bar->render(&back, QPoint(), QRegion(paintFrame_->geometry()), QWidget::DrawWindowBackground);
  paintFrame_->SetBackground(true, back);
  paintFrame_->redraw();
}

// --- Folders, help, about ---

void Tfrmmain::GotoOutPutFolder1Click() {
  openOrTell(this, QUrl::fromLocalFile(QString::fromStdString(settings().text("efolder"))));
}

void Tfrmmain::SetOutPutFolder1Click() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, "Select output folder", QString::fromStdString(outputFolder_));
  // The setting tells the session, which moves the converter and then this
  // window's status bar.
  if (!folder.isEmpty()) settings().setText("efolder", folder.toStdString());
}

void Tfrmmain::convertTo(convert::OutputFormat format) {
  // A conversion never runs beside playback.
  session_.player().StopPlayback();
  // The progress window says when it is a prepared cut or split that runs.
  frmenc_->setCaptionNote(cutSplit_->prepared().runText());
  const bool instead = cutSplit_->convertInstead(format);
  frmenc_->setCaptionNote({});
  if (!instead) converter().ConvertChecked(format);
}

void Tfrmmain::ConverttoCUE1Click() {
  // While a split is prepared, the command writes the split's sheet only.
  if (cutSplit_->WriteSplitCueSheet()) return;
  session_.player().StopPlayback();
  converter().ConvertToCue();
}

void Tfrmmain::Convert1Click() {
  // The default-format list holds the nine formats, "Cue", then Opus.
  const int index = settings().list("cdefaultformatcom");
  if (const auto format = convert::defaultFormatAt(index)) convertTo(*format);
  else if (index == convert::kDefaultFormatCueIndex) actions_["ConverttoCUE1"]->trigger();
}

void Tfrmmain::btnoptionClick() {
  if (!frmoption_) {
    frmoption_ = new Tfrmoption(settings(), this);
    // The pattern's preview names the first selected row (else the focused
    // one), in the format of the list's "Convert".
    frmoption_->setPatternPreview([this](const std::string& pattern) {
      int row = fileList().focused();
      for (int i = 0; i < fileList().rowCount(); ++i)
        if (fileList().row(i).selected) {
          row = i;
          break;
        }
      const auto format = convert::defaultFormatAt(settings().list("cdefaultformatcom"));
      return converter().patternPreview(row, pattern, format.value_or(convert::OutputFormat::Mp3));
    });
  }
  syncSelectionToList();
  frmoption_->exec();
}

void Tfrmmain::btnpropClick() {
  syncSelectionToList();
  const shell::FileList& list = fileList();
  // The row with the focus when it is selected, else the first selected row.
  int row = list.focused();
  if (row < 0 || row >= list.rowCount() || !list.row(row).selected) {
    row = -1;
    for (int i = 0; i < list.rowCount() && row < 0; ++i)
      if (list.row(i).selected) row = i;
  }
  if (row < 0 || !list.row(row).item) return;
  frmprop_->FillProperties(list.row(row));
  frmprop_->exec();
}

void Tfrmmain::ContentsandIndex1Click() {
  openOrTell(this, QUrl::fromLocalFile(QString::fromStdString(folders().help())));
}

void Tfrmmain::WebSite1Click() { openOrTell(this, QUrl(kWebSite)); }
void Tfrmmain::MailUs1Click() { openOrTell(this, QUrl(kMailAddress)); }

void Tfrmmain::About1Click() {
  Tfrmabout about(this, kWebSite, kMailAddress);
  about.exec();
}

// --- UserPort ---

QWidget* Tfrmmain::messageOwner() {
  // A box owned by a window opens above it; owned by this one it could open
  // below a window that stays on top of it, and the program would look stuck.
  // While a conversion runs, its messages belong to the progress window: the
  // main window is disabled then.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (frmenc_ && frmenc_->isVisible()) return frmenc_;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  return this;
}

void Tfrmmain::showError(const std::string& text) {
  QMessageBox::critical(messageOwner(), "Sondrel", QString::fromStdString(text), QMessageBox::Ok);
}

void Tfrmmain::showInfo(const std::string& text) {
  QMessageBox::information(messageOwner(), "Sondrel", QString::fromStdString(text), QMessageBox::Ok);
}

void Tfrmmain::setStatus(int panel, const std::string& text) {
  if (panel >= 0 && panel < 3 && panels_[panel]) panels_[panel]->setText(QString::fromStdString(text));
}

void Tfrmmain::processEvents() { QCoreApplication::processEvents(); }

// --- SettingsHost ---

void Tfrmmain::outputFolderChanged(const std::string& folder) {
  outputFolder_ = folder;
  setStatus(2, "Output Folder:" + folder);
}

void Tfrmmain::skinChanged(const std::string& name, int hue) {
  // While the splash shows, the hue waits for it to close.
  applySkin(name.empty() ? skinName_ : QString::fromStdString(name), splashShowing_ ? 0 : hue);
}

void Tfrmmain::information(const std::string& text) { showInfo(text); }

void Tfrmmain::settingChanged(const std::string& control) {
  // The default cut action decides whether a prepared cut keeps its
  // selection or the rest of the row, which the status bar says.
  if (control == "cpartcom" && cutSplit_) cutSplit_->notePrepared();
}

}  // namespace sondrel::gui
