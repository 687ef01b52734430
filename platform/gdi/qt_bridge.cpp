#include "platform/gdi/qt_dc.h"

HDC CreatePainterDC(QPainter*) { return nullptr; }
QImage BitmapToImage(HBITMAP) { return {}; }
