// The bridge between the graphics layer and Qt, for the shell's windows and image lists.
#pragma once

#include <QImage>

#include "platform/gdi/gdi.h"

class QPainter;

// A context drawing through `painter` (not owned), which must stay active until DeleteDC. Its
// device size is the painter's device, at 96 pixels per inch; MM_TEXT with the painter's own
// transform as the device mapping.
HDC CreatePainterDC(QPainter* painter);

// The pixels of a bitmap (device bitmap or DIB section) as a 32-bit image; a null image for a
// bad handle.
QImage BitmapToImage(HBITMAP bitmap);
