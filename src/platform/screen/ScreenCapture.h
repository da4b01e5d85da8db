#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <optional>

// The picture on the screens and the pointer's cursor, read at the moment
// of the call. On X11 the screens come from the window system and the cursor
// from its XFixes extension; elsewhere (offscreen, Wayland) there is nothing
// to read.
namespace screen {

// Everything on every screen as one picture of the whole desktop in device
// pixels, each screen at its place; a null image when nothing can be read.
QImage grabDesktop();

struct Cursor {
    QImage image;    // premultiplied ARGB, device pixels
    QPoint hotSpot;  // in the image's pixels from its top-left corner
    QPoint position; // the pointer, in grabDesktop()'s pixels from its top-left corner
    QSize desktop;   // grabDesktop()'s size, which position is measured in
};
// The cursor as it shows now; none when the platform does not tell.
std::optional<Cursor> currentCursor();

// Draws the cursor into a copy of a desktop picture, its hot spot on the
// pointer, both scaled when the picture's size is not the desktop's; the
// picture unchanged when there is no cursor to draw.
QImage withCursor(const QImage &desktop, const std::optional<Cursor> &cursor);

} // namespace screen
