// Copying a file at the speed of the disk, shaped like the Windows call.
#pragma once

#include "platform/win/types.h"

// Copies the file at existing (an ANSI path) to newFile: a clone that shares the blocks where
// the file system offers one (reflink), else a copy inside the kernel, else plain reads and
// writes in large blocks. With failIfExists the new file is created exclusively, never through
// a link someone placed under its name. FALSE when the copy failed (also while another holder
// keeps the file locked exclusively, as a compound-file writer does); no partial copy is left.
BOOL CopyFileA(const char* existing, const char* newFile, BOOL failIfExists);
