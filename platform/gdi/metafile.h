// Reading and playing enhanced metafiles.
#pragma once

#include "platform/gdi/objects.h"

namespace gdi {

// True when `bits` open with a metafile header and hold well-formed records up to an EOF
// record; *length is the size up to and including that record.
bool ValidMetafile(const BYTE* bits, size_t size, size_t* length);

// Plays the records onto `dc`, the picture frame mapped onto `rect` (logical units of `dc`).
// Malformed records end the play; false when nothing could be played.
bool PlayMetafile(HDC dc, const Metafile& metafile, const RECT& rect);

}  // namespace gdi
