// Hands a folder, a file or a web or mail address to the desktop, and says so
// in a message box when the desktop has nothing that opens it.
#pragma once

#include <QUrl>

class QWidget;

namespace sondrel::gui {

// True when the desktop took the address. Otherwise shows the path or the
// address, so that the user can open it by hand, and answers false.
bool openOrTell(QWidget* parent, const QUrl& address);

}  // namespace sondrel::gui
