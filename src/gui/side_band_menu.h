// A pop-up menu with a vertical caption band along its left edge. The band's
// colours come from the skin (qproperty-bandColour, qproperty-bandTextColour);
// without a skin it takes the palette's highlight colours.
#pragma once

#include <QColor>
#include <QMenu>
#include <QString>

namespace sondrel::gui {

class SideBandMenu : public QMenu {
  Q_OBJECT
  Q_PROPERTY(QColor bandColour READ bandColour WRITE setBandColour)
  Q_PROPERTY(QColor bandTextColour READ bandTextColour WRITE setBandTextColour)
 public:
  SideBandMenu(const QString& caption, QWidget* parent);

  // The width the band takes at the menu's left edge; the items start after it.
  int bandWidth() const;
  QString caption() const { return caption_; }

  QColor bandColour() const;
  void setBandColour(const QColor& colour);
  QColor bandTextColour() const;
  void setBandTextColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont bandFont() const;
  void reserveBand();

  QString caption_;
  QColor bandColour_;
  QColor bandTextColour_;
};

}  // namespace sondrel::gui
