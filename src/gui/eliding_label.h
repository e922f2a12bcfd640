// A status text that, when its panel is narrower than the text, shows the
// text shortened in the middle ("Output Folder:/home/…/Music/") instead of
// cut off or drawn over its neighbour; the whole text is its tooltip then.
#pragma once

#include <QLabel>

namespace sondrel::gui {

class ElidingLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidingLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  // It may shrink to a few letters; its size hint stays the whole text.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace sondrel::gui
