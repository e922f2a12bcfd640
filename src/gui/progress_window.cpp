#include "gui/progress_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <QScreen>
#include <cmath>

#include "gui/eliding_label.h"
#include "gui/open_address.h"


namespace sondrel::gui {
namespace {
const char* const kEffects[] = {"Low Pass", "High Pass", "Band Pass", "Equalizer", "Gain", "Normalize"};

// Minutes and seconds as the used time shows them, with the hours before
// them when there are any.
QString clockText(int64_t seconds) {
  const auto two = [](int64_t v) { return QString::number(v).rightJustified(2, '0'); };
  const QString minutesSeconds = two(seconds / 60 % 60) + ":" + two(seconds % 60);
  return seconds >= 3600 ? QString::number(seconds / 3600) + ":" + minutesSeconds : minutesSeconds;
}

QProgressBar* gauge(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFormat("%p% Done");
  return bar;
}
}  // namespace

Tfrmenc::Tfrmenc(const settings::SettingsModel& settings, shell::UserPort& port, QWidget* mainWindow)
    : QDialog(mainWindow), settings_(settings), port_(port), mainWindow_(mainWindow) {
  setObjectName("frmenc");
  setWindowTitle("Convert Audio Files");
  setModal(false);
  auto* grid = new QGridLayout(this);
  lname_ = new ElidingLabel(this);
  lname_->setText("Convert File:");
  lname_->setObjectName("lname");
  grid->addWidget(lname_, 0, 0, 1, 3);
  grid->addWidget(new QLabel("Every file:", this), 1, 0);
  onebar_ = gauge(this, "onebar");
  grid->addWidget(onebar_, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Total file:", this), 2, 0);
  totalbar_ = gauge(this, "totalbar");
  grid->addWidget(totalbar_, 2, 1, 1, 2);
  auto* facts = new QHBoxLayout;
  lfiles_ = new QLabel(this);
  lfiles_->setObjectName("lfiles");
  lspeed_ = new QLabel(this);
  lspeed_->setObjectName("lspeed");
  lleft_ = new QLabel(this);
  lleft_->setObjectName("lleft");
  facts->addWidget(lfiles_);
  facts->addStretch();
  facts->addWidget(lspeed_);
  facts->addStretch();
  facts->addWidget(lleft_);
  grid->addLayout(facts, 3, 0, 1, 3);
  grid->addWidget(new QLabel("DSP Used:", this), 4, 0, Qt::AlignTop);
  dsplistbox_ = new QListWidget(this);
  dsplistbox_->setObjectName("dsplistbox");
  dsplistbox_->setSelectionMode(QAbstractItemView::NoSelection);
  for (const char* name : kEffects) {
    auto* item = new QListWidgetItem(name, dsplistbox_);
    item->setFlags(Qt::ItemIsEnabled);  // shown, not changed here
    item->setCheckState(Qt::Unchecked);
  }
  // Six lines, whole, and no more room than they need. Only shown: the
  // keyboard passes it by for the buttons.
  dsplistbox_->setFixedHeight(dsplistbox_->sizeHintForRow(0) * 6 + 2 * dsplistbox_->frameWidth() + 4);
  dsplistbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dsplistbox_->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(dsplistbox_, 4, 1, 2, 1);
  ltime_ = new QLabel("Used time:00:00", this);
  ltime_->setObjectName("ltime");
  grid->addWidget(ltime_, 4, 2, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  btnok_ = new QPushButton("&Ok", this);
  btnok_->setObjectName("btnok");
  btncancel_ = new QPushButton("&Cancel", this);
  btncancel_->setObjectName("btncancel");
  buttons->addWidget(btnok_);
  buttons->addWidget(btncancel_);
  grid->addLayout(buttons, 5, 2, Qt::AlignBottom);
  grid->setColumnStretch(1, 1);
  connect(btnok_, &QPushButton::clicked, this, &Tfrmenc::btnokClick);
  connect(btncancel_, &QPushButton::clicked, this, &Tfrmenc::btncancelClick);
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &Tfrmenc::Timer1Timer);
}

void Tfrmenc::setCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(captionNote_.empty() ? caption : caption + ": " + captionNote_));
  fitCaption();
}

void Tfrmenc::fitCaption() {
  // The window manager draws the caption in a bold face of about the
  // window's size, beside its icon and buttons.
  constexpr int kTitleBarButtons = 150;
  const QSize laidOut(385, 229);
  QFont title = font();
  title.setBold(true);
  int wanted = std::max(laidOut.width(), QFontMetrics(title).horizontalAdvance(windowTitle()) + kTitleBarButtons);
  if (const QScreen* screen = this->screen()) wanted = std::min(wanted, screen->availableGeometry().width() - 16);
  setMinimumSize(QSize(wanted, laidOut.height()).expandedTo(QDialog::minimumSizeHint()));
  if (width() < minimumWidth() || height() < minimumHeight()) resize(size().expandedTo(minimumSize()));
}

void Tfrmenc::setFileLabel(const std::string& text) {
  fileLabel_ = text;
  lname_->setText(QString::fromStdString(text));
}

void Tfrmenc::setBatchProgress(const convert::BatchProgress& progress) {
  lfiles_->setText(QString("Files done:%1 of %2").arg(progress.filesDone).arg(progress.filesTotal));
  const double speed = progress.speed();
  lspeed_->setText(speed > 0 ? QString("Speed:%1x").arg(speed, 0, 'f', speed < 10 ? 1 : 0) : QString("Speed:-"));
  const double left = progress.secondsLeft();
  const auto seconds = static_cast<int64_t>(std::ceil(left));
  lleft_->setText(left < 0 ? QString("Time left:--:--") : "Time left:" + clockText(seconds));
  // Several files at once: the label names them all (the whole list in its
  // tooltip when it is cut short).
  if (progress.running.size() > 1) {
    QStringList names;
    for (const std::string& name : progress.running) names << QString::fromStdString(name);
    lname_->setText("Convert Files:" + names.join(", "));
  } else {
    lname_->setText(QString::fromStdString(fileLabel_));
  }
}
void Tfrmenc::setFileProgress(int percent) { onebar_->setValue(std::clamp(percent, 0, 100)); }
void Tfrmenc::setTotalProgress(int position) {
  totalbar_->setValue(std::clamp(position, totalbar_->minimum(), totalbar_->maximum()));
}
int Tfrmenc::totalMaximum() const { return totalbar_->maximum(); }
void Tfrmenc::setTotalMaximum(int maximum) { totalbar_->setMaximum(std::max(maximum, 0)); }

void Tfrmenc::ShowEffects() {
  // "Gain" is ticked whenever the gain slider is off zero: conversions apply
  // the gain with or without the equalizer, and the list says what is applied.
  const bool ticks[] = {settings_.check("clowpass"), settings_.check("chighpass"), settings_.check("cbandpass"),
                        settings_.check("ceq"), settings_.slider("bargain") != 0, settings_.check("cnorm")};
  for (int i = 0; i < 6; ++i) dsplistbox_->item(i)->setCheckState(ticks[i] ? Qt::Checked : Qt::Unchecked);
}

void Tfrmenc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (mainWindow_) mainWindow_->setEnabled(false);
  setEnabled(true);
  timer1_.start();
  seconds_ = 0;
  ltime_->setText("Used time:00:00");
  btncancel_->setEnabled(true);
  btnok_->setEnabled(false);
  onebar_->setValue(0);
  totalbar_->setValue(0);
  ShowEffects();
  fitCaption();
}

void Tfrmenc::Timer1Timer() {
  ++seconds_;
  // Minutes and seconds of the elapsed time; the hours are not shown.
  ltime_->setText(QString("Used time:%1:%2").arg((seconds_ / 60) % 60, 2, 10, QChar('0')).arg(seconds_ % 60, 2, 10, QChar('0')));
  if (totalbar_->value() == totalbar_->maximum()) {
    timer1_.stop();
    btnok_->setEnabled(true);
    btncancel_->setEnabled(false);
    port_.setStatus(0, "Convert Completed");
  }
}

void Tfrmenc::btnokClick() {
  // The window closes now; a failure to open the folder is told above the main window.
  if (settings_.check("copen"))
    openOrTell(mainWindow_ ? mainWindow_ : this, QUrl::fromLocalFile(QString::fromStdString(settings_.text("efolder"))));
  close();
}

void Tfrmenc::btncancelClick() {
  if (onCancel_) onCancel_();
  close();
}

void Tfrmenc::keyPressEvent(QKeyEvent* event) {
  // QDialog's own Esc hides the window without a close event; route it
  // through the button that is live so the batch and the main window follow.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (btncancel_->isEnabled()) btncancelClick();
    else btnokClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Tfrmenc::hideEvent(QHideEvent* event) {
  // However the window goes away, the main window must not stay disabled.
  if (mainWindow_) mainWindow_->setEnabled(true);
  QDialog::hideEvent(event);
}

void Tfrmenc::closeEvent(QCloseEvent* event) {
  if (mainWindow_) mainWindow_->setEnabled(true);
  timer1_.stop();
  btncancel_->setEnabled(false);
  btnok_->setEnabled(true);
  QDialog::closeEvent(event);
}

}  // namespace sondrel::gui
