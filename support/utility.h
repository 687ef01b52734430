// General utilities: a CRC-32, questions about the system, its locale and its user, a device's
// resolution, and snapping a point to a multiple of 45 degrees. None of them needs a display.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, with no initial value and
// no final inversion of its own (started at 0xFFFFFFFF and inverted by the caller, it is
// CRC-32/MPEG-2's). The table is built once; BuildCrc32Table rebuilds it to the same values.
void BuildCrc32Table();
DWORD UpdateCrc32(DWORD crc, const void* data, int count);  // count <= 0 leaves crc as it is

// 1 on the Windows NT family, which this host never is.
int IsWindowsNT();

// These always return 1. The machine's registration lives in the Windows registry only, so
// here the owner is the logon user name and the organisation leaves *organization as it was.
// A name that can't be read gives the empty text.
int GetRegisteredOwner(std::string* owner);
int GetRegisteredOrganization(std::string* organization);
int GetLogonUserName(std::string* name);

// The device's dots per inch across and down (LOGPIXELSX, LOGPIXELSY); 0 for a null context.
int GetScreenDpi(HDC dc, double* dpiX, double* dpiY);

// The GDI character set (0 ANSI, 178 Arabic, 204 Russian, ...) of the system's language, and
// of a given Windows language id.
int GetSystemCharset();
int GetCharsetOfLanguage(WORD languageId);

// 1 metric, 2 U.S., 0 when the locale can't be read or holds anything else.
int GetMeasurementSystem();

// Moves (*x, *y) onto the horizontal, vertical or diagonal line through the anchor: vertical
// when it lies steeply above or below, horizontal when it lies flat beside, else diagonal at the
// larger of the two distances. Results beyond the int range are clamped.
void SnapToAngle(int anchorX, int anchorY, int* x, int* y);
