// A private copy of a file in the user's temporary folder.
#pragma once

#include <string>

#include "platform/win/hresult.h"

// Copies source to a new file "kvv<hex>" in the temporary folder whose extension is the
// source's own (".tmp" when the source has no dot). S_OK with *copyPath set; E_FAIL when no
// name could be had, a file did not open or the copy was cut short (no partial copy is left);
// the copy is made at the speed of the disk (platform/win/file_copy.h). The caller deletes it.
HRESULT CopyToTempFile(const char* sourcePath, std::string* copyPath);
