// Hands a folder, a file or a web or mail address to the desktop, and says so
// in a message box, with the path or the address, whenever the desktop cannot
// open it: when there is no opener at all, and also when the desktop's opener
// (xdg-open) starts but then finds nothing to open it with, which it only
// tells by its exit status a moment later.
#pragma once

#include <QUrl>

class QWidget;

namespace sondrel::gui {

// False when it is already known that nothing opens the address (the box has
// then been shown); true when it was handed over. A failure the opener reports
// later is shown then, above `parent` (or the window in use, when `parent` is
// gone or hidden by then).
bool openOrTell(QWidget* parent, const QUrl& address);

}  // namespace sondrel::gui
