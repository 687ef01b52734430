// A stored thumbnail as an image for the symbol view.
#pragma once

#include <QImage>
#include <cstddef>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"

// Inflates the stored bytes into their packed DIB and makes an image of it (PackedDibToImage);
// a null image when there are no bytes or they are damaged.
QImage ThumbnailToImage(const BYTE* stored, int storedSize, int rawSize);

// The packed DIB as a screen bitmap shows it: an 8-bit one decoded straight into an indexed
// image, any other through a device bitmap (ScreenBitmapToImage). Null when it doesn't fit.
QImage PackedDibToImage(const BYTE* dib, std::size_t size);
// An uncompressed 8-bit packed DIB (40-byte header, at most 256 colours) as an indexed image;
// null for any other DIB or one its bytes can't hold.
QImage IndexedDibToImage(const BYTE* dib, std::size_t size);
// The packed DIB made into a device bitmap of the screen and read back; null when it fails.
QImage ScreenBitmapToImage(const BYTE* dib, std::size_t size);
// Draws the stored thumbnail one to one, centred in `item`, as the properties dialog shows it.
// False, with nothing drawn, when there are no bytes, they are damaged or they hold a bitmap
// of a kind the dialog doesn't draw.
bool DrawThumbnailCentred(HDC dc, const RECT& item, const BYTE* stored, int storedSize,
                          int rawSize);
