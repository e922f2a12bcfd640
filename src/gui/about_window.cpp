#include "gui/about_window.h"

#include <QGridLayout>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "gui/open_address.h"

namespace sondrel::gui {
namespace {

// A link drawn in the label's own text colour, underlined: the skins give
// that colour enough contrast on every background, which a fixed blue has not.
class LinkLabel : public QLabel {
 public:
  LinkLabel(QWidget* parent, const QString& url, const QString& text) : QLabel(parent), url_(url), text_(text) {
    // Through the opener that says when nothing opens the address.
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) { openOrTell(window(), QUrl(link)); });
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::RichText);
    showLink();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) showLink();
  }

 private:
  void showLink() {
    const QString colour = palette().color(QPalette::WindowText).name();
    const QString html = QString("<a href=\"%1\" style=\"color:%2;text-decoration:underline\">%3</a>")
                             .arg(url_.toHtmlEscaped(), colour, text_.toHtmlEscaped());
    if (html != text()) setText(html);
  }

  QString url_;
  QString text_;
};

}  // namespace

Tfrmabout::Tfrmabout(QWidget* parent, const QString& webSite, const QString& mailAddress) : QDialog(parent) {
  setObjectName("frmabout");
  setWindowTitle("About Sondrel");
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(48, 48));
  grid->addWidget(icon, 0, 0, 2, 1);
  auto* name = new QLabel("Sondrel", this);
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  name->setFont(bold);
  grid->addWidget(name, 0, 1);
  grid->addWidget(new QLabel("Version:4.10", this), 1, 1);
  grid->addWidget(new QLabel("Convert popular audio formats including WAV,MP3 WMA,OGG,", this), 2, 0, 1, 3);
  grid->addWidget(new QLabel("APE,FLAC,WavPack,MPC,AAC,MP4...", this), 3, 0, 1, 3);
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  grid->addWidget(picture, 4, 0);
  grid->addWidget(new QLabel("Linux desktop\nCompatible", this), 4, 1);
  grid->addWidget(new QLabel("Official Site:", this), 5, 0);
  grid->addWidget(new LinkLabel(this, webSite, webSite), 5, 1, 1, 2);
  grid->addWidget(new QLabel("Support:", this), 6, 0);
  QString mail = mailAddress;
  grid->addWidget(new LinkLabel(this, mailAddress, mail.remove("mailto:")), 6, 1, 1, 2);
  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("btnok");
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  grid->addWidget(ok, 7, 2);
  // Its own 359 x 226 where the texts fit in it, larger where the
  // skin's type needs more, but never so small that a line is cut.
  ensurePolished();
  setFixedSize(sizeHint().expandedTo(QSize(359, 226)));
}

}  // namespace sondrel::gui
