// The style under every skin. The skins' sheets colour the windows; the few
// things a sheet leaves to the style underneath are drawn here in the colours
// the sheet gives each control's text, so they stand out in every skin and at
// every hue: the boxes of check boxes and of list rows and the rings of radio
// buttons, ticked or not. The frame of the control that has the keyboard
// focus is drawn whether the focus came by mouse or by keyboard, in light and
// dark dashes, which show on any background.
#pragma once

#include <QProxyStyle>

namespace sondrel::gui {

class SkinStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Over the style the application would use on its own.
  explicit SkinStyle(const QString& baseStyleName);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  void drawCheck(const QStyleOption* option, QPainter* painter, const QColor& colour) const;
  void drawRadio(const QStyleOption* option, QPainter* painter, const QColor& colour) const;
  // The arrows of spin boxes and the like, in the control's text colour.
  void drawArrow(const QStyleOption* option, QPainter* painter, bool up) const;
  void drawFocusFrame(const QStyleOption* option, QPainter* painter) const;
  QColor markColour(const QStyleOption* option, const QWidget* widget, bool inList) const;
};

// Puts a SkinStyle under the application's style sheets, once.
void useSkinStyle();

}  // namespace sondrel::gui
