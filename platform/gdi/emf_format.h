// Enhanced-metafile record types and fixed layout values ([MS-EMF] 2.1.1 and 2.3).
#pragma once

#include "platform/win/types.h"

namespace gdi::emr {

// Each value is the type DWORD at the start of a record; Player::Play switches on it, and a type
// not handled there is skipped by its size. Values left out of this list get no name.
constexpr DWORD HEADER = 1;
constexpr DWORD POLYBEZIER = 2;
constexpr DWORD POLYGON = 3;
constexpr DWORD POLYLINE = 4;
constexpr DWORD POLYBEZIERTO = 5;
constexpr DWORD POLYLINETO = 6;
constexpr DWORD POLYPOLYLINE = 7;
constexpr DWORD POLYPOLYGON = 8;
constexpr DWORD SETWINDOWEXTEX = 9;
constexpr DWORD SETWINDOWORGEX = 10;
constexpr DWORD SETVIEWPORTEXTEX = 11;
constexpr DWORD SETVIEWPORTORGEX = 12;
constexpr DWORD SETBRUSHORGEX = 13;
// Named with a trailing underscore so it cannot collide with the C library's EOF macro. The player
// stops at the first record of this type.
constexpr DWORD EOF_ = 14;
constexpr DWORD SETPIXELV = 15;
constexpr DWORD SETMAPMODE = 17;
constexpr DWORD SETBKMODE = 18;
constexpr DWORD SETPOLYFILLMODE = 19;
constexpr DWORD SETROP2 = 20;
constexpr DWORD SETSTRETCHBLTMODE = 21;
constexpr DWORD SETTEXTALIGN = 22;
constexpr DWORD SETTEXTCOLOR = 24;
constexpr DWORD SETBKCOLOR = 25;
constexpr DWORD OFFSETCLIPRGN = 26;
// Listed out of numeric order; nothing depends on the order here, because records are matched by
// value.
constexpr DWORD SETMETARGN = 28;
constexpr DWORD MOVETOEX = 27;
constexpr DWORD EXCLUDECLIPRECT = 29;
constexpr DWORD INTERSECTCLIPRECT = 30;
constexpr DWORD SCALEVIEWPORTEXTEX = 31;
constexpr DWORD SCALEWINDOWEXTEX = 32;
constexpr DWORD SAVEDC = 33;
constexpr DWORD RESTOREDC = 34;
constexpr DWORD SETWORLDTRANSFORM = 35;
constexpr DWORD MODIFYWORLDTRANSFORM = 36;
constexpr DWORD SELECTOBJECT = 37;
constexpr DWORD CREATEPEN = 38;
constexpr DWORD CREATEBRUSHINDIRECT = 39;
constexpr DWORD DELETEOBJECT = 40;
constexpr DWORD ANGLEARC = 41;
constexpr DWORD ELLIPSE = 42;
constexpr DWORD RECTANGLE = 43;
constexpr DWORD ROUNDRECT = 44;
constexpr DWORD ARC = 45;
constexpr DWORD CHORD = 46;
constexpr DWORD PIE = 47;
constexpr DWORD SELECTPALETTE = 48;
constexpr DWORD CREATEPALETTE = 49;
constexpr DWORD REALIZEPALETTE = 52;
constexpr DWORD LINETO = 54;
constexpr DWORD ARCTO = 55;
constexpr DWORD SETARCDIRECTION = 57;
constexpr DWORD SETMITERLIMIT = 58;
constexpr DWORD BEGINPATH = 59;
constexpr DWORD ENDPATH = 60;
constexpr DWORD CLOSEFIGURE = 61;
constexpr DWORD FILLPATH = 62;
constexpr DWORD STROKEANDFILLPATH = 63;
constexpr DWORD STROKEPATH = 64;
constexpr DWORD SELECTCLIPPATH = 67;
constexpr DWORD ABORTPATH = 68;
constexpr DWORD GDICOMMENT = 70;
constexpr DWORD FILLRGN = 71;
constexpr DWORD FRAMERGN = 72;
constexpr DWORD INVERTRGN = 73;
constexpr DWORD PAINTRGN = 74;
constexpr DWORD EXTSELECTCLIPRGN = 75;
constexpr DWORD BITBLT = 76;
constexpr DWORD STRETCHBLT = 77;
constexpr DWORD SETDIBITSTODEVICE = 80;
constexpr DWORD STRETCHDIBITS = 81;
constexpr DWORD EXTCREATEFONTINDIRECTW = 82;
// The A and W text records share one layout. They differ only in whether the string holds one byte
// or two per character.
constexpr DWORD EXTTEXTOUTA = 83;
constexpr DWORD EXTTEXTOUTW = 84;
constexpr DWORD POLYBEZIER16 = 85;
constexpr DWORD POLYGON16 = 86;
constexpr DWORD POLYLINE16 = 87;
constexpr DWORD POLYBEZIERTO16 = 88;
constexpr DWORD POLYLINETO16 = 89;
constexpr DWORD POLYPOLYLINE16 = 90;
constexpr DWORD POLYPOLYGON16 = 91;
// Both brush records are decoded the same way, as a DIB pattern.
constexpr DWORD CREATEMONOBRUSH = 93;
constexpr DWORD CREATEDIBPATTERNBRUSHPT = 94;
constexpr DWORD EXTCREATEPEN = 95;
// Its layout differs from the other text records: the characters follow inline, and flags say
// whether a rectangle is present.
constexpr DWORD SMALLTEXTOUT = 108;
constexpr DWORD ALPHABLEND = 114;
constexpr DWORD SETLAYOUT = 115;
constexpr DWORD GRADIENTFILL = 118;

// Header layout: the 108-byte ENHMETAHEADER, the description right after it.
constexpr DWORD kHeaderSize = 108;
// Byte size of the end-of-file record.
constexpr DWORD kEofSize = 20;
constexpr DWORD kVersion = 0x00010000;
// LOGFONTW plus full name, style and script (the LogFontExDv-less form Windows writes).
constexpr DWORD kLogFontPanoseSize = 320;

}  // namespace gdi::emr
