// A stored thumbnail as an image for the list and the properties dialog.
#pragma once

#include <QImage>

#include "platform/win/types.h"

// Inflates the stored bytes into their packed DIB and makes a screen bitmap of it; a null image
// when there are no bytes or they are damaged.
QImage ThumbnailToImage(const BYTE* stored, int storedSize, int rawSize);
