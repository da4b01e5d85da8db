#pragma once

#include <QUrl>

namespace ui {

// Opens an address in the user's web browser: the commands of $BROWSER
// (a colon-separated list, each taking the address for "%s" or after its
// words), the first that starts; else the desktop's handler through
// QDesktopServices. A local page then still reaches a browser, not the
// editor a desktop may give HTML files to. False when nothing started.
bool openInBrowser(const QUrl &url);

} // namespace ui
