#include "gui/open_address.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace sondrel::gui {

bool openOrTell(QWidget* parent, const QUrl& address) {
  if (QDesktopServices::openUrl(address)) return true;
  const QString shown = address.isLocalFile() ? address.toLocalFile() : address.toString();
  QMessageBox box(QMessageBox::Warning, "Sondrel",
                  "Nothing on this desktop could open:\n" + shown + "\n\nPlease open it by hand.", QMessageBox::Ok,
                  parent);
  box.setObjectName("openfailed");
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
  return false;
}

}  // namespace sondrel::gui
